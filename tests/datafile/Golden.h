// Golden data files written by hand as text: each field at its stated offset, so the
// fixtures are checked against the layouts independently of the codec.
//
//   magic VEXOR4            the 8-byte magic (VEXOR4 or VEXTOR, then CR LF)
//   block TAG VERSION LEN   a block header; its payload is LEN zero bytes to fill
//   at BASE                 offsets that follow count from BASE within the payload
//   OFF u8|i16|u16|i32|u32|i64|f64 VALUE
//   OFF text "abc"          length byte and the characters (ASCII)
//   OFF hex 01 02 ...       raw bytes
//   OFF fill N VALUE        N bytes of VALUE
//   OFF ramp N              N bytes 1, 8, 15, ... (i * 7 + 1) mod 256
// A '#' starts a comment. A field outside its payload is an error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vx::test {

// Assembles tests/data/datafile/<name>; throws std::runtime_error on a bad line.
std::vector<std::uint8_t> LoadGolden(const std::string& name);
std::vector<std::uint8_t> AssembleGolden(const std::string& text);

}  // namespace vx::test
