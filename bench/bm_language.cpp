// Micro-benchmark: reading a language file of N keys into a text table,
// and what the program does with the table next (flattening it to compare
// with the tables it keeps, looking every key up). Each should grow
// linearly with N; the reported complexity says whether it does.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <string>

#include <app/Message.h>

#include "prefs/FileAccess.h"
#include "prefs/LanguageFile.h"

namespace {

std::string
KeyOf(int64 index)
{
	return "Key number " + std::to_string(index);
}

std::string
LanguageFileOf(int64 keys)
{
	std::string file = "# A large language\n";
	for (int64 i = 0; i < keys; i++)
		file += "\"" + KeyOf(i) + "\" \"Text number " + std::to_string(i) + "\"\n";
	return file;
}

void
ReadInto(std::string& bytes, BMessage* table)
{
	FilePointer file(fmemopen(bytes.data(), bytes.size(), "r"));
	if (!file || ReadLanguageFile(file.get(), table) == 0)
		std::abort();
}

BMessage
TableOf(int64 keys)
{
	std::string bytes = LanguageFileOf(keys);
	BMessage table(FourCC("lang"));
	ReadInto(bytes, &table);
	return table;
}

void
BM_ReadLanguageFile(benchmark::State& state)
{
	std::string bytes = LanguageFileOf(state.range(0));
	for (auto _ : state) {
		auto table = std::make_unique<BMessage>(FourCC("lang"));
		ReadInto(bytes, table.get());
		benchmark::DoNotOptimize(table->IsEmpty());
		// The program keeps its tables; freeing one is not part of loading.
		state.PauseTiming();
		table.reset();
		state.ResumeTiming();
	}
	state.SetComplexityN(state.range(0));
}

void
BM_FlattenLanguageTable(benchmark::State& state)
{
	BMessage table = TableOf(state.range(0));
	std::string flattened;
	for (auto _ : state) {
		table.Flatten(&flattened);
		benchmark::DoNotOptimize(flattened.data());
	}
	state.SetComplexityN(state.range(0));
}

void
BM_FindEveryKey(benchmark::State& state)
{
	BMessage table = TableOf(state.range(0));
	for (auto _ : state) {
		for (int64 i = 0; i < state.range(0); i++) {
			const char* text = nullptr;
			table.FindString(KeyOf(i).c_str(), 0, &text);
			benchmark::DoNotOptimize(text);
		}
	}
	state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(BM_ReadLanguageFile)
    ->Arg(10000)
    ->Arg(40000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_FlattenLanguageTable)
    ->Arg(10000)
    ->Arg(40000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_FindEveryKey)
    ->Arg(10000)
    ->Arg(40000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
