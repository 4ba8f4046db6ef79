// SPDX-License-Identifier: MIT
// The click both windows share: what reaches the user of each way the
// command can end, and the key box left unread when there is nothing to
// encrypt.
#include "CorvaneError.h"
#include "EncryptClick.h"
#include "TestEngines.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace corvane::ui {
namespace {

namespace fs = std::filesystem;

// Runs EncryptClick on a table of inputs, with callbacks that count how often the key is read and
// the output path asked for. The counts pin the order: a blank message stops before the key is
// read, a blank or many-line key stops before the question, and a cancelled question ends with no
// file. Of these ends, only a key of several lines throws TCorvaneError; the others return
// quietly. Each run works in folder_, which SetUp fills with the template and TearDown removes.
class EncryptClickTest : public testing::Test {
protected:
    void SetUp() override
    {
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        folder_ = fs::temp_directory_path() / (std::string("corvane-click-") + test->name());
        // Clears what an interrupted earlier run of the same test may have left.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        // The unnamed stream closes at the end of this statement, so the template is fully on disk
        // before the test uses it.
        std::ofstream(folder_ / "corvane.dat", std::ios::binary) << "program $NOMBREPROGRAMA$;\n$MENSAJECIFRADO$\n";
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path folder_;
};

TEST_F(EncryptClickTest, EachEndSaysWhatTheUserIsToSee)
{
    struct {
        const char* name;
        std::string message;
        // A key of blanks ends quietly even with a line break in it, as " \r\n " does; a break
        // between other characters is an error.
        std::string key;
        bool answered; // the question gives a path
        int keysRead;
        int questionsAsked;
        const char* error; // the error box's text before its "."; none when null
    } const cases[] = {
        {"written", "hola", "clave", true, 1, 1, nullptr},
        {"question cancelled", "hola", "clave", false, 1, 1, nullptr},
        {"message of blanks", " \t ", "clave", true, 0, 0, nullptr},
        {"key of blanks", "hola", " \r\n ", true, 1, 0, nullptr},
        {"key of two lines", "hola", " cla\nve ", true, 1, 0,
         "The key has more than one line; give it as a single line"},
        {"key split by a CR", "hola", "cla\rve", true, 1, 0,
         "The key has more than one line; give it as a single line"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int keysRead = 0;
        int questionsAsked = 0;
        const fs::path output = folder_ / "Demo.pas";
        const TEncryptClick click{platform::TSecretString(c.message),
                                  [&] {
                                      ++keysRead;
                                      return platform::TSecretString(c.key);
                                  },
                                  (folder_ / "corvane.dat").string(),
                                  [&]() -> std::optional<std::string> {
                                      ++questionsAsked;
                                      return c.answered ? std::optional(output.string()) : std::nullopt;
                                  },
                                  test::FastestEngines()};
        // Stays empty when nothing is thrown, which keeps a quiet end apart from an error with
        // empty text.
        std::optional<std::string> error;
        try {
            EncryptClick(click);
        } catch (const TCorvaneError& failure) {
            error = failure.what();
        }
        EXPECT_EQ(error, c.error ? std::optional<std::string>(c.error) : std::nullopt);
        EXPECT_EQ(keysRead, c.keysRead);
        EXPECT_EQ(questionsAsked, c.questionsAsked);
        // All three conditions are needed: "message of blanks" has no error and answered set, yet
        // its question is never asked, so no file may exist.
        EXPECT_EQ(fs::exists(output), c.error == nullptr && c.answered && c.questionsAsked == 1);
        // Keeps the file of the "written" row from being found by the next ones; removing a
        // missing file is not an error.
        fs::remove(output);
    }
}

// A failure the generator leaves to the front end is worded as the window
// words it: without corvane-cli's options, which the window has none of.
// Its texts come from a box in UTF-8; bytes that are not are refused when
// the template beside it is a sealed one.
TEST_F(EncryptClickTest, TheGeneratorsFailuresAreWordedWithoutAnOption)
{
    std::ofstream(folder_ / "corvane.dat", std::ios::binary) << "program $NOMBREPROGRAMA$;\n$MENSAJESELLADO$\n";
    int keysRead = 0;
    const TEncryptClick click{platform::TSecretString("Gr\xF6\xDF"
                                                      "e"),
                              [&] {
                                  ++keysRead;
                                  return platform::TSecretString("clave");
                              },
                              (folder_ / "corvane.dat").string(),
                              [&]() -> std::optional<std::string> { return (folder_ / "Demo.pas").string(); },
                              test::FastestEngines()};
    std::string error;
    try {
        EncryptClick(click);
    } catch (const TCorvaneError& failure) {
        error = failure.what();
    }
    EXPECT_EQ(error, "The message is not valid UTF-8 text");
    EXPECT_EQ(keysRead, 0);
    EXPECT_FALSE(fs::exists(folder_ / "Demo.pas"));
}

} // namespace
} // namespace corvane::ui
