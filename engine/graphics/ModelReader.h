#pragma once
// Field readers of the "Olvane3D - Model" format, used by Mesh::loadModel:
//
//   0   16 bytes  magic "Olvane3D - Model"
//   16  1 byte    flags: bit 0 texture coordinates, bit 1 normals
//   17  4 bytes   vertex count N (big-endian, not 0)
//   21  N records of 22, 43 or 64 bytes: "v", position, [u, v, unused],
//       [normal], each number seven bytes
//
// A seven-byte number is a sign byte ("-" negates), a 24-bit big-endian
// integer part and a 24-bit big-endian fraction in units of 1e-7.
#include <cstdint>

#include "engine/core/Float3.h"

constexpr char MODEL_MAGIC[] = "Olvane3D - Model";
constexpr uint32_t MODEL_HEADER_SIZE = 21;

float readFixed7(const unsigned char* p);
// Numbers at p, p + 7 and p + 14.
ORVA_Float3 readFixed7Triple(const unsigned char* p);
uint32_t readU32BE(const unsigned char* p);
// Record length for the flags byte: 22, 43 or 64.
uint32_t modelRecordSize(uint8_t flags);
