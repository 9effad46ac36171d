// ModelTables: the register start-up tables of the camera models ((register, value) pairs; 0xFFFF
// pauses).
#pragma once

#include "sdk/device/RegisterEncoding.h"

#include <span>

namespace pelmora::tables {

using Table = std::span<const RegisterPair>;

// Model A (sensor registers).
extern const Table kABase;     // 42 pairs
extern const Table kASensor;   // 48 pairs
extern const Table kAMode[2];  // 4 pairs each
extern const Table kAModeTail; // 5 pairs
extern const Table kAClosing;  // 7 pairs

// Model B (8-bit sensor registers, through the relay).
extern const Table kBSensor48; // 48 pairs
extern const Table kBSensor33; // 33 pairs

// Model C (relay registers of the camera).
extern const Table kCRelay;   // 27 pairs
extern const Table kCMode[3]; // 5, 5 and 10 pairs
extern const Table kCClosing; // 17 pairs

// Model D.
extern const Table kDMode0; // 4 pairs

// Model E.
extern const Table kEBridge; // 70 bridge registers
extern const Table kEPll;    // 6 pairs
extern const Table kESensor; // 292 pairs

// Model F.
extern const Table kFStart;  // 13 pairs
extern const Table kFPllNew; // 7 pairs

// Model G.
extern const Table kGStart[2];    // 14 pairs each, by mode
extern const Table kGCommon;      // 27 pairs
extern const Table kGMode[2];     // 37 (mode 0) and 40 (mode 1) pairs
extern const Table kGCoolerOn;    // 7 pairs, camera registers
extern const Table kGFanOff;      // 4 pairs, camera registers
extern const Table kGTemperature; // 4 pairs, camera registers

} // namespace pelmora::tables
