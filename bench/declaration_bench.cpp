// SPDX-License-Identifier: MIT
// Cost of the encrypt command per message size, and of its two halves.
#include "AES.h"
#include "AESCBC.h"
#include "ClassicFormat.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <string>
#include <vector>

namespace {

std::string Message(std::size_t size)
{
    std::string message(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        message[i] = static_cast<char>('!' + i * 31 % 90);
    }
    return message;
}

// glibc serves blocks above 32 MB (the text of a 16 MiB message is 68 MB)
// from fresh mappings, so every call would pay for faulting its pages in,
// while smaller texts reuse the heap. Keeping every size in the heap
// measures all of them warm alike; the cold cost shows in corvane-cli runs.
void KeepLargeBlocksInTheHeap()
{
    static const bool done = [] {
        mallopt(M_MMAP_THRESHOLD, 1 << 30);
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
        return true;
    }();
    (void)done;
}

// The fastest engines this processor runs.
corvane::TCryptoEngines Engines()
{
    return {corvane::AESEngineSupported(corvane::TAESEngine::AESNI) ? corvane::TAESEngine::AESNI
                                                                    : corvane::TAESEngine::Portable,
            corvane::SHA256EngineSupported(corvane::TSHA256Engine::SHANI) ? corvane::TSHA256Engine::SHANI
                                                                          : corvane::TSHA256Engine::Portable};
}

void BM_BuildCiphertextDeclaration(benchmark::State& state)
{
    KeepLargeBlocksInTheHeap();
    const std::string message = Message(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::string declaration;
        corvane::TStringSink sink(declaration);
        corvane::TMemoryMessage reader(message);
        corvane::BuildCiphertextDeclaration(reader, "correct horse battery staple", "\r\n", sink, Engines());
        benchmark::DoNotOptimize(declaration);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_BuildCiphertextDeclaration)
    ->Arg(16)
    ->Arg(1 << 10)
    ->Arg(1 << 20)
    ->Arg(16 << 20)
    ->Unit(benchmark::kMicrosecond);

// The cipher alone, to set against the whole command: the rest is formatting.
void BM_AESEncryptBlockCBC(benchmark::State& state)
{
    corvane::TAESExpandedKey expandedKey{};
    corvane::AESExpandKey(expandedKey, corvane::TAESKey{1, 2, 3, 4, 5, 6, 7, 8});
    const auto blocks = static_cast<std::size_t>(state.range(0)) / 16;
    corvane::TAESState chain{};
    for (auto _ : state) {
        for (std::size_t i = 0; i < blocks; ++i) {
            corvane::TAESState block{};
            for (std::size_t k = 0; k < block.size(); ++k) {
                block[k] ^= chain[k];
            }
            corvane::AESEncryptBlock(block, expandedKey);
            chain = block;
        }
        benchmark::DoNotOptimize(chain);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_AESEncryptBlockCBC)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

// The same chain through AESEncryptCBC, once per engine, over a buffer
// encrypted again and again in place.
void BM_AESEncryptCBC(benchmark::State& state, corvane::TAESEngine engine)
{
    if (!corvane::AESEngineSupported(engine)) {
        state.SkipWithError("this processor lacks the engine's instructions");
        return;
    }
    corvane::TAESExpandedKey expandedKey{};
    corvane::AESExpandKey(expandedKey, corvane::TAESKey{1, 2, 3, 4, 5, 6, 7, 8});
    std::vector<std::uint8_t> blocks(static_cast<std::size_t>(state.range(0)));
    corvane::TAESState chain{};
    for (auto _ : state) {
        corvane::AESEncryptCBC(engine, expandedKey, chain, blocks);
        benchmark::DoNotOptimize(blocks.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK_CAPTURE(BM_AESEncryptCBC, Portable, corvane::TAESEngine::Portable)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_AESEncryptCBC, AESNI, corvane::TAESEngine::AESNI)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

} // namespace
