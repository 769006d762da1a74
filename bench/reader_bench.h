#pragma once
// The reader, opened from the menu's 弟子规 button: time to its first page
// and first recited samples, and time of an entry change; with the same
// window, file, picture and FFmpeg work done bare as references.
#include <benchmark/benchmark.h>

class QObject;

namespace bench {

// Counters: page_ms (click to the page's first paint), audio_ms (click to
// the recitation's first samples handed to the output).
void ReaderOpen(benchmark::State& state);
// The same shown and played bare: a full-screen Qt window with the first
// page loaded from its file, the first recitation opened with FFmpeg to its
// first samples, the window shown. Counters: page_ms (to the page's first
// paint), audio_ms (to the first samples), and the parts alone: jpeg_ms
// (QImage loads the page), decode_ms (FFmpeg to the first samples).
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
