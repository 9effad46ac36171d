/* RealTimeSlack.h: how many times longer than in the optimised build a test may wait for work that
 * runs at its own pace (camera frames, worker threads). The sanitized build runs the pipeline
 * unoptimised and instrumented: a full-size frame of the 18 MP model takes about a second there,
 * where the optimised build keeps up with the camera. For C and C++ tests alike. */
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define ORB_REAL_TIME_SLACK 10
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORB_REAL_TIME_SLACK 10
#endif
#endif
#ifndef ORB_REAL_TIME_SLACK
#define ORB_REAL_TIME_SLACK 1
#endif
