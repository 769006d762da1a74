#pragma once
// Symbol visibility of the platform library and the deliverables.
#define QV_EXPORT __attribute__((visibility("default")))
#define QV_HIDDEN __attribute__((visibility("hidden")))
