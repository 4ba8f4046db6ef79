// SPDX-License-Identifier: MIT
// PBKDF2-HMAC-SHA256 with 600,000 iterations: ours on each SHA-256 engine
// this processor runs, against OpenSSL's PKCS5_PBKDF2_HMAC in the same
// process, the runs alternating. Prints the best time of each and its ratio
// to OpenSSL's; fails only when the derived keys differ.
//
// Usage: pbkdf2_bench [ITERATIONS [RUNS]]   (defaults 600000 and 5)
#include "KeyDerivation.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using TKey = std::array<std::uint8_t, 32>;

// Takes a std::function so that unlike derivations are timed through one path, and reads the
// steady clock, which does not jump when the system time is set.
double Seconds(const std::function<void()>& run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One implementation under test: best is its shortest run in seconds and key the result of its
// latest run, kept for the comparison at the end.
struct TContender {
    std::string name;
    std::function<TKey()> derive;
    // Longer than any real run, so the first measurement replaces it in std::min.
    double best = 1e300;
    TKey key{};
};

} // namespace

int main(int argc, char** argv)
{
    const std::uint32_t iterations = argc > 1 ? static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 600000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    const std::string password = "correct horse battery staple";
    const std::array<std::uint8_t, 16> salt = {0x5A, 0x17, 0x03, 0xC4, 0x88, 0x21, 0x9E, 0x40,
                                               0x6B, 0xF2, 0x11, 0xD0, 0x7C, 0x35, 0xA9, 0x02};
    const std::vector<std::uint8_t> passwordBytes(password.begin(), password.end());

    std::vector<TContender> contenders;
    // OpenSSL has to be pushed first, because contenders.front() is read below as the reference
    // for both time and key.
    contenders.push_back({"OpenSSL PKCS5_PBKDF2_HMAC", [&] {
                              TKey key{};
                              PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                                                static_cast<int>(salt.size()), static_cast<int>(iterations),
                                                EVP_sha256(), static_cast<int>(key.size()), key.data());
                              return key;
                          }});
    for (const auto engine : {corvane::TSHA256Engine::Portable, corvane::TSHA256Engine::SHANI}) {
        if (!corvane::SHA256EngineSupported(engine)) {
            std::printf("corvane %s: not supported on this processor\n",
                        engine == corvane::TSHA256Engine::SHANI ? "SHANI" : "Portable");
            // An engine left out here never enters the list, so it does not affect the exit
            // status.
            continue;
        }
        contenders.push_back(
            {engine == corvane::TSHA256Engine::SHANI ? "corvane SHANI" : "corvane Portable", [&, engine] {
                 TKey key{};
                 corvane::PBKDF2HMACSHA256(passwordBytes, salt, iterations, key, engine);
                 return key;
             }});
    }

    // Each round gives every contender one turn, so a slow change in processor speed touches all
    // of them instead of favouring one.
    for (int run = 0; run < runs; ++run) {
        for (TContender& c : contenders) {
            c.best = std::min(c.best, Seconds([&c] { c.key = c.derive(); }));
        }
    }

    // Taken after the last push_back, as a growing vector would move its elements and leave this
    // reference dangling.
    const TContender& reference = contenders.front();
    std::printf("PBKDF2-HMAC-SHA256, %u iterations, 32 bytes, best of %d runs\n", iterations, runs);
    int status = 0;
    for (const TContender& c : contenders) {
        // A best of 0.120 s against a reference of 0.100 s prints 120.0 ms and ratio 1.20; below 1
        // is faster than OpenSSL.
        std::printf("  %-28s %8.1f ms   ratio to OpenSSL %.2f\n", c.name.c_str(), c.best * 1000.0,
                    c.best / reference.best);
        if (c.key != reference.key) {
            std::printf("  %s derived another key than OpenSSL\n", c.name.c_str());
            status = 1;
        }
    }
    return status;
}
