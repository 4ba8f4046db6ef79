// SPDX-License-Identifier: MIT
// The engines the programs choose: each primitive's instructions where the
// processor has them, AES's byte-wise steps when CORVANE_AES says
// "portable", and nothing else read into the setting.
#include "EnginePolicy.h"
#include "TestCpu.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace corvane {
namespace {

// Checks the choice of engines twice: ChooseEngines on a table of settings and processor
// abilities, then EnginesFromEnvironment against what this machine reports. The table depends only
// on its arguments, while the second test skips itself when the machine or the environment cannot
// give a clear answer. Both turn engines into text through the Name overloads, so that a failure
// prints words.
const char* Name(TAESEngine engine)
{
    return engine == TAESEngine::AESNI ? "AESNI" : "Portable";
}

const char* Name(TSHA256Engine engine)
{
    return engine == TSHA256Engine::SHANI ? "SHANI" : "Portable";
}

TEST(EnginePolicyTest, InstructionsWhereTheProcessorHasThemUnlessAESIsForcedPortable)
{
    const struct {
        // No value means the variable is unset, which is kept apart from an empty one, though both
        // leave the choice to the processor.
        std::optional<std::string_view> setting;
        bool aes;
        bool sha;
        // Only the exact "portable" changes this column: "Portable" still gives AESNI, and "aesni"
        // cannot bring in instructions the processor lacks. The SHA column follows the sha flag
        // alone.
        const char* expectedAES;
        const char* expectedSHA;
    } rows[] = {
        {std::nullopt, true, true, "AESNI", "SHANI"},
        {std::nullopt, false, false, "Portable", "Portable"},
        {std::nullopt, true, false, "AESNI", "Portable"},
        {std::nullopt, false, true, "Portable", "SHANI"},
        {"portable", true, true, "Portable", "SHANI"},
        {"portable", false, false, "Portable", "Portable"},
        {"", true, true, "AESNI", "SHANI"},
        {"fast", true, true, "AESNI", "SHANI"},
        {"aesni", false, true, "Portable", "SHANI"},
        {"Portable", true, true, "AESNI", "SHANI"},
    };
    for (const auto& row : rows) {
        const TCryptoEngines engines = ChooseEngines(row.setting, row.aes, row.sha);
        const std::string where = "CORVANE_AES=" + std::string(row.setting.value_or("(unset)")) +
                                  ", AES instructions " + (row.aes ? "yes" : "no") + ", SHA instructions " +
                                  (row.sha ? "yes" : "no");
        EXPECT_STREQ(Name(engines.aes), row.expectedAES) << where;
        EXPECT_STREQ(Name(engines.sha256), row.expectedSHA) << where;
    }
}

// On this machine, without CORVANE_AES: what the system says the
// processor has.
TEST(EnginePolicyTest, ThisMachineGetsWhatItsProcessorReports)
{
    const std::optional<bool> aes = test::CpuHasFlag("aes");
    const std::optional<bool> sha = test::CpuHasFlag("sha_ni");
    // An empty optional means the flag could not be looked up, not that it is missing, so
    // expecting Portable here would be wrong.
    if (!aes || !sha) {
        GTEST_SKIP() << "no /proc/cpuinfo to say what the processor has";
    }
    // With "portable" set, a processor that has AES instructions would still get Portable and fail
    // the comparison below.
    if (std::getenv("CORVANE_AES") != nullptr) {
        GTEST_SKIP() << "CORVANE_AES is set for this run";
    }
    const TCryptoEngines engines = EnginesFromEnvironment();
    EXPECT_STREQ(Name(engines.aes), *aes ? "AESNI" : "Portable");
    EXPECT_STREQ(Name(engines.sha256), *sha ? "SHANI" : "Portable");
}

} // namespace
} // namespace corvane
