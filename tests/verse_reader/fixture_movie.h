#pragma once
// The short movies of the recording verse packages: kFrames frames of
// kWidth x kHeight pixels at kFps, frame k filled with Colour(id, k).
#include <QByteArray>
#include <QColor>

namespace vrtest {

constexpr int kFrames = 8;
constexpr int kWidth = 64;
constexpr int kHeight = 32;
constexpr double kFps = 20;

QColor Colour(int movieId, int frame);
// The compressed movie for `movieId`.
QByteArray Movie(int movieId);

}  // namespace vrtest
