#pragma once
// The reader, opened from the menu's 弟子规 button: time to its first page
// and first recited samples, and time of an entry change; with the bare
// file, picture and FFmpeg work as references.
#include <benchmark/benchmark.h>

class QObject;

namespace bench {

// Counters: page_ms (click to the page's first paint), audio_ms (click to
// the recitation's first samples handed to the output).
void ReaderOpen(benchmark::State& state);
// Counters: jpeg_ms (QImage loads the first page), decode_ms (FFmpeg opens
// the first recitation and decodes to its first samples).
void BareReaderOpen(benchmark::State& state);
// Counters: to1_ms, to0_ms (selecting entry 1, then entry 0 again, until
// the new recitation's first samples are handed to the output).
void EntryChange(benchmark::State& state);
// Counters: to1_ms, to0_ms (the same files written and opened bare).
void BareEntryChange(benchmark::State& state);

// Called by the application after every paint event it delivered.
void NotePaint(QObject* receiver);
// Closes the menu and what the reader benchmarks set up.
void ShutdownReaderRig();

}  // namespace bench
