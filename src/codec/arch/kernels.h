// SPDX-License-Identifier: MIT
// The vector implementations' loops and entry points, written once for every vector target over
// a small layer of operations that each target's file defines first: a type Vec of two 16-byte
// groups (a lane each) and the operations below on it. Each target's file (avx2.cpp, sse41.cpp)
// defines PWSCRAMBLE_VECTOR_TARGET (its target attribute) and PWSCRAMBLE_VECTOR_NAMESPACE (a
// namespace of its own) and then includes this header, once, without an include guard, so that
// every function here is built for that target alone: an inline function shared by two targets'
// objects could be linked as the wider target's copy for a caller on the narrower one. What is
// shorter than a group is left to the scalar loops, and gives the same bytes there.
//
// The layer: Load2(a, b) and Store2(a, b, v) read and write a lane at each of a and b, and
// Load2Half and Store2Half 8 bytes a lane (the upper 8 bytes zero); Zero(), Splat(byte),
// Splat16(word), Broadcast(sixteen bytes), LoadTwice(the same sixteen bytes twice) and
// Repeat<sixteen chars>() the same in both lanes; the byte operations Add, Sub, SubSatU (unsigned,
// down to 0), MinU, MaxU, CmpEq, And, Or, Shuffle (within each lane), Blend(a, b, mask), AllSet
// (every byte 0xFF) and AnySet (some bit set); the 16-bit MulHiU16, ShiftRight8 and ShiftLeft8; Low
// and High, the lanes as 128-bit vectors; StoreJoined(out, v, shuffle), the low lane at out and
// the high lane, shuffled by the second 16 bytes at shuffle (the first are 0 to 15), at out + 16;
// RotateBytes(bytes, factors), each of 16 bytes times its 16-bit factor with the two bytes of the
// product OR-ed together, and RotateLanes(v, lowFactors, highFactors) the same for each lane of
// v; and Splat16Lanes(low, high), a 16-bit word in each lane. For the seal, in 32-bit words, four a
// lane: Splat32, Add32, MulLo32, Xor, ShiftRight32<bits>, and PackWords(a, b, c, d), each lane's
// words of the four (each below 256) as its bytes in order.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "codec/arch/dispatch.h"
#include "codec/clear.h"
#include "codec/decoder.h"
#include "codec/encoder.h"
#include "codec/format.h"
#include "codec/internal.h"
#include "codec/random.h"

namespace pwscramble::codec::PWSCRAMBLE_VECTOR_NAMESPACE {

namespace {

// The kernels below, each inlined into the target's entry point for it, which would otherwise be
// one more call a line.
#define PWSCRAMBLE_VECTOR_ENTRY PWSCRAMBLE_VECTOR_TARGET inline __attribute__((always_inline))

constexpr std::size_t kGroup = 16;  // triples a lane: 48 bytes, three 128-bit loads

// The shuffles that write the 16 triples of a group: into its q-th 16 bytes (q 0 to 2), the
// characters of component c (0 the first character, 1 the tens, 2 the units); 0x80 clears a byte.
struct Shuffles {
  std::uint8_t scatter[3][3][16];  // [part][component]
};

constexpr Shuffles MakeShuffles() noexcept {
  Shuffles s{};
  for (unsigned q = 0; q < 3; ++q) {
    for (unsigned j = 0; j < 16; ++j) {
      const unsigned p = 16 * q + j;  // place in the group's 48 bytes
      for (unsigned c = 0; c < 3; ++c) {
        // Scattering: place p holds character p % 3 of triple p / 3.
        s.scatter[q][c][j] = p % 3 == c ? static_cast<std::uint8_t>(p / 3) : 0x80;
      }
    }
  }
  return s;
}

constexpr Shuffles kShuffles = MakeShuffles();

// The reading of a group's 16 triples (or 8): byte o of its q-th 16 bytes is component
// (16q + o) % 3 = (q + o) % 3, so that a blend of the parts by o % 3 holds all of one component,
// each byte at its own offset, from which one shuffle gathers them. Each constant is 32 bytes,
// the same 16 for both lanes, for one full-width load.
struct ReadShuffles {
  std::uint8_t ofClass[3][32];    // 0xFF at the offsets o with o % 3 == r
  std::uint8_t gather[2][3][32];  // [16 triples, 8][component]: triple j from offset (3j + c) % 16
};

constexpr ReadShuffles MakeReadShuffles() noexcept {
  ReadShuffles s{};
  for (unsigned b = 0; b < 32; ++b) {
    const unsigned o = b % 16;
    for (unsigned c = 0; c < 3; ++c) {
      s.ofClass[c][b] = o % 3 == c ? 0xFF : 0;
      s.gather[0][c][b] = static_cast<std::uint8_t>((3 * o + c) % 16);
      // A group of 8 repeats its triples in the lane's upper 8 bytes, which then pass every
      // test that the group does.
      s.gather[1][c][b] = static_cast<std::uint8_t>((3 * (o % 8) + c) % 16);
    }
  }
  return s;
}

constexpr ReadShuffles kReadShuffles = MakeReadShuffles();

// For groups d (1 to 16) bytes apart, the shuffle of row d (row 0 is not used): the first
// group's lane as it is, and the second's bytes moved from the first's end on to their places
// after it, with what comes after the second group cleared (0x80).
struct JoinShuffles {
  std::uint8_t row[17][32];
};

constexpr JoinShuffles MakeJoinShuffles() noexcept {
  JoinShuffles s{};
  for (unsigned d = 0; d <= 16; ++d) {
    for (unsigned j = 0; j < 16; ++j) {
      s.row[d][j] = static_cast<std::uint8_t>(j);
      s.row[d][16 + j] = j < d ? static_cast<std::uint8_t>(j + 16 - d) : 0x80;
    }
  }
  return s;
}

constexpr JoinShuffles kJoinShuffles = MakeJoinShuffles();

// The same for groups of 8, loaded at 16 - d: 0 to 7 from byte 16 on, and bytes that clear
// after them.
constexpr std::uint8_t kJoinHalves[32] = {
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
    0,    1,    2,    3,    4,    5,    6,    7,    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};

// 0 to 31, from which a shuffle that moves bytes down by k is loaded at k.
constexpr std::uint8_t kAscending[32] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                         11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                                         22, 23, 24, 25, 26, 27, 28, 29, 30, 31};

PWSCRAMBLE_VECTOR_TARGET inline __m128i Load16(const void* at) {
  return _mm_loadu_si128(static_cast<const __m128i*>(at));
}

// 10 * x for bytes of at most 25.
PWSCRAMBLE_VECTOR_TARGET inline Vec TimesTen(Vec x) {
  const Vec two = Add(x, x);
  const Vec eight = Add(Add(two, two), Add(two, two));
  return Add(eight, two);
}

// Stores the values of two groups of kTriples (16 or 8) bytes, the second d (1 to kTriples)
// bytes after the first, as one run from out: in one store of 2 * kTriples bytes where the
// target has one, with zero bytes after the second group, so that the unscrambling's loads of
// them, which cross from one group into the other, are served from that one store; a load that
// takes bytes from two stores waits for both to reach the cache.
template <unsigned kTriples>
PWSCRAMBLE_VECTOR_TARGET inline void StoreJoinedGroups(Vec values, std::size_t d,
                                                       std::uint8_t* out) {
  if constexpr (kTriples == 16) {
    StoreJoined(out, values, kJoinShuffles.row[d]);
  } else {
    // Byte j from 8 on is byte j - d of the high lane, up to the second group's end; the low
    // lane's first 8 bytes are the first group.
    const __m128i second = _mm_shuffle_epi8(High(values), Load16(kJoinHalves + 16 - d));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_blend_epi16(Low(values), second, 0xF0));
  }
}

// Reads the groups of kTriples (16 or 8) triples from triples ta and tb of text on (which may
// overlap) when all of them are in the form that the decoder's loops read (ReadTriples), or with
// kExact in the encoder's own form (IsEncoderForm): their bytes to out[ta] and out[tb] on, and
// with kExact each first character less '0' to firsts[ta] and firsts[tb] on. Writes nothing and
// returns false otherwise. A group of 8 is 24 bytes: 16 and then 8 a lane.
// When tb is 1 to kTriples after ta, the two groups' bytes are stored as one run
// (StoreJoinedGroups), which may write zero bytes after the second group, up to out[ta + 2 *
// kTriples - 1]; nothing else is written after the second group.
template <unsigned kTriples, bool kExact>
PWSCRAMBLE_VECTOR_TARGET bool ReadGroups(const char* text, std::size_t ta, std::size_t tb,
                                         std::uint8_t* out, std::uint8_t* firsts) {
  constexpr bool kHalf = kTriples == 8;  // two parts, the second of 8 bytes a lane
  const char* const a = text + 3 * ta;
  const char* const b = text + 3 * tb;
  const Vec part[3] = {Load2(a, b), kHalf ? Load2Half(a + 16, b + 16) : Load2(a + 16, b + 16),
                       kHalf ? Zero() : Load2(a + 32, b + 32)};
  // Each component less '0': part 1 holds component c at the offsets of class c - 1, part 2 at
  // those of class c - 2.
  Vec component[3];
  for (unsigned c = 0; c < 3; ++c) {
    Vec blend = Blend(part[0], part[1], LoadTwice(kReadShuffles.ofClass[(c + 2) % 3]));
    if (!kHalf) blend = Blend(blend, part[2], LoadTwice(kReadShuffles.ofClass[(c + 1) % 3]));
    component[c] = Sub(Shuffle(blend, LoadTwice(kReadShuffles.gather[kHalf][c])), Splat('0'));
  }
  // The tens and units must be decimal digits, and the first character '0' or above, which is
  // 0 to 0xCF less '0'; with kExact a decimal digit too: bad has a byte other than zero where
  // one is not.
  const Vec digits = MaxU(component[1], component[2]);
  Vec bad = kExact ? SubSatU(MaxU(component[0], digits), Splat(9))
                   : Or(SubSatU(component[0], Splat(0xCF)), SubSatU(digits, Splat(9)));
  // A first character '0' to '2' is its hundreds; every one above stands for 0. The byte is the
  // value modulo 256, which byte additions give.
  const Vec hundreds = Shuffle(Repeat<0, 100, -56, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0>(),
                               MinU(component[0], Splat(3)));
  const Vec tens =
      Shuffle(Repeat<0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 0, 0, 0, 0, 0, 0>(), component[1]);
  const Vec values = Add(Add(hundreds, tens), component[2]);
  if constexpr (kExact) {
    // The encoder leads with 1 or 2 exactly the values of 100 and more, so that "256" to
    // "299", which read as 0 to 43, are not its form, nor is any triple led by 0.
    const Vec led = CmpEq(MinU(component[0], Splat(2)), component[0]);
    bad = Or(bad, Xor(led, CmpEq(MaxU(values, Splat(100)), values)));
  }
  if (AnySet(bad)) return false;
  if constexpr (kExact) {
    if (kHalf) {
      Store2Half(firsts + ta, firsts + tb, component[0]);
    } else {
      Store2(firsts + ta, firsts + tb, component[0]);
    }
  }
  const std::size_t apart = tb - ta;
  if (apart != 0 && apart <= kTriples) {
    StoreJoinedGroups<kTriples>(values, apart, out + ta);
  } else if (kHalf) {
    Store2Half(out + ta, out + tb, values);
  } else {
    Store2(out + ta, out + tb, values);
  }

  return true;
}

// Reads triples k to count - 1 (fewer than 2 * kGroup of them) in the groups that end with the
// last triple, which may overlap those before them and read the same bytes again to the same
// values; false when one of them is not in the form, or when fewer than kGroup / 2 are left.
template <bool kExact>
PWSCRAMBLE_VECTOR_TARGET inline bool ReadLastGroups(const char* text, std::size_t count,
                                                    std::size_t k, std::uint8_t* out,
                                                    std::uint8_t* firsts) {
  if (k == count) return true;
  if (count >= kGroup && count - k > kGroup / 2) {
    const std::size_t last = count - kGroup;
    return ReadGroups<kGroup, kExact>(text, count - k > kGroup ? k : last, last, out, firsts);
  }
  if (count >= kGroup / 2) {
    const std::size_t last = count - kGroup / 2;
    return ReadGroups<kGroup / 2, kExact>(text, count - k > kGroup / 2 ? k : last, last, out,
                                          firsts);
  }
  return false;
}

// Reads the count triples in groups, as ReadGroups does, and tells whether all of them are in the
// form; when not, k is where the vectors' reading stopped, all triples before it read.
template <bool kExact>
PWSCRAMBLE_VECTOR_TARGET inline bool ReadAllGroups(const char* text, std::size_t count,
                                                   std::uint8_t* out, std::uint8_t* firsts,
                                                   std::size_t& k) {
  k = 0;
  // A line of up to two groups, most lines, is read without the loop, and its constants are not
  // the loop's, held in registers.
  if (count <= 2 * kGroup) return ReadLastGroups<kExact>(text, count, 0, out, firsts);
  for (; count - k >= 2 * kGroup; k += 2 * kGroup) {
    if (!ReadGroups<kGroup, kExact>(text, k, k + kGroup, out, firsts)) return false;
  }
  return ReadLastGroups<kExact>(text, count, k, out, firsts);
}

// ReadTriples on this target, and with kExact ReadEncoderForm (decoder.h), which stores each
// triple's first character less '0' at firsts as well. Nothing but zero bytes is written after
// the count values.
template <bool kExact>
PWSCRAMBLE_VECTOR_ENTRY std::size_t ReadTriplesIn(const char* text, std::size_t count,
                                                  std::uint8_t* out, std::uint8_t* firsts) {
  // The scalar reading of the same form, from triple k on, for what the vectors do not take.
  const auto rest = [&](std::size_t k) {
    if constexpr (kExact) {
      return k + scalar::ReadEncoderForm(text + 3 * k, count - k, out + k, firsts + k);
    } else {
      return k + scalar::ReadTriples(text + 3 * k, count - k, out + k);
    }
  };
  std::size_t k;
  return ReadAllGroups<kExact>(text, count, out, firsts, k) ? count : rest(k);
}

// Writes the triples of the groups of kTriples (16 or 8) values at a and b (by index into
// values and draws) to out: the hundreds digit of a value of 100 or more, its mask digit 3 +
// draw otherwise, then the tens and units. A group of 8 is 24 bytes: 16 and then 8 a lane.
template <unsigned kTriples>
PWSCRAMBLE_VECTOR_TARGET void WriteGroups(const std::uint8_t* values, const std::uint8_t* draws,
                                          std::size_t a, std::size_t b, char* out) {
  constexpr bool kHalf = kTriples == 8;
  const Vec v = kHalf ? Load2Half(values + a, values + b) : Load2(values + a, values + b);
  const Vec atLeast100 = CmpEq(MaxU(v, Splat(100)), v);
  const Vec atLeast200 = CmpEq(MaxU(v, Splat(200)), v);
  const Vec below100 = Sub(Sub(v, And(atLeast100, Splat(100))), And(atLeast200, Splat(100)));
  // Tens: the high half of x * 6554 is x / 10 for x below 100, in each 16-bit half.
  const Vec lowBytes = And(below100, Splat16(0x00FF));
  const Vec highBytes = ShiftRight8(below100);
  const Vec tenth = Splat16(6554);
  const Vec tens = Or(MulHiU16(lowBytes, tenth), ShiftLeft8(MulHiU16(highBytes, tenth)));
  const Vec units = Sub(below100, TimesTen(tens));
  // The hundreds digit is '0' minus the two masks (each -1 where it holds).
  const Vec hundredsDigit = Sub(Sub(Splat('0'), atLeast100), atLeast200);
  const Vec draw = kHalf ? Load2Half(draws + a, draws + b) : Load2(draws + a, draws + b);
  const Vec component[3] = {
      Blend(Add(draw, Splat('3')), hundredsDigit, atLeast100),
      Add(tens, Splat('0')),
      Add(units, Splat('0')),
  };
  for (unsigned q = 0; q < (kHalf ? 2 : 3); ++q) {
    Vec part = Zero();
    for (unsigned c = 0; c < 3; ++c)
      part = Or(part, Shuffle(component[c], Broadcast(kShuffles.scatter[q][c])));
    if (kHalf && q == 1) {
      Store2Half(out + 3 * a + 16, out + 3 * b + 16, part);
    } else {
      Store2(out + 3 * a + 16 * q, out + 3 * b + 16 * q, part);
    }
  }
}

// The forward steps of positions j to j + 15 for the bytes at those positions, stored reversed,
// so that position j + 15 lands at at[0] and position j at at[15], and salted with salt, whose
// lanes alternate as the body bytes' salts do from at on.
PWSCRAMBLE_VECTOR_TARGET inline void StepBlock(__m128i bytes, std::size_t j, std::uint8_t length,
                                               __m128i salt, std::uint8_t* at) {
  const __m128i reverse = _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  const __m128i mix =
      _mm_and_si128(_mm_set1_epi8(static_cast<char>(length)), Load16(kSteps.mixMask + j));
  const __m128i stepped = RotateBytes(_mm_xor_si128(bytes, mix), kSteps.forward + j);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(at),
                   _mm_xor_si128(_mm_shuffle_epi8(stepped, reverse), salt));
}

// Body bytes 2 to length + 1 (values[2] on) of a password of 8 bytes or more: the forward step
// of position length + 2 - k, salted. 16 positions at a time, the last block overlapping the
// one before it; a password shorter than a block is read in two 8-byte parts that overlap, and
// its block also writes values[1] and up to 6 bytes before values, which the caller then
// overwrites or clears.
PWSCRAMBLE_VECTOR_TARGET void ScrambleIntoBody(const std::uint8_t* password, std::uint8_t length,
                                               std::uint8_t leadSalt, std::uint8_t tailSalt,
                                               std::uint8_t* values) {
  const __m128i lead = _mm_set1_epi8(static_cast<char>(leadSalt));
  const __m128i tail = _mm_set1_epi8(static_cast<char>(tailSalt));
  // Body byte k takes the lead salt when k is even, the tail salt when odd.
  const __m128i salts[2] = {_mm_unpacklo_epi8(lead, tail), _mm_unpacklo_epi8(tail, lead)};
  if (length < 16) {
    // Bytes 0 to 7 from the first part; byte j from 8 on is byte j + 16 - length of the pair.
    const __m128i pair = _mm_unpacklo_epi64(
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(password)),
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(password + length - 8)));
    const __m128i gather = _mm_add_epi8(
        Load16(kAscending),
        _mm_and_si128(_mm_set_epi64x(-1, 0), _mm_set1_epi8(static_cast<char>(16 - length))));
    // values + length - 14 is a body byte of the parity of length.
    StepBlock(_mm_shuffle_epi8(pair, gather), 1, length, salts[length % 2], values + length - 14);
    return;
  }
  const std::size_t last = length - 15u;
  for (std::size_t j = 1;; j += 16) {
    if (j > last) j = last;
    // Positions j to j + 15, which become body bytes length + 2 - j down to length - 13 - j.
    const __m128i bytes = Load16(password + j - 1);
    const std::size_t first = length - 13u - j;
    StepBlock(bytes, j, length, salts[first % 2], values + first);
    if (j == last) return;
  }
}

// The inputs of 32 triples' mixes less the first one's, in the order of the lanes of the four
// vectors that PackWords then puts in order: vector k holds triples 4k to 4k + 3 in its low lane
// and 16 + 4k to 19 + 4k in its high lane.
struct SealSteps {
  std::uint32_t step[4][8];
};

constexpr SealSteps MakeSealSteps() noexcept {
  SealSteps s{};
  for (unsigned k = 0; k < 4; ++k)
    for (unsigned j = 0; j < 8; ++j)
      s.step[k][j] = (j < 4 ? 4 * k + j : 16 + 4 * k + j - 4) * kSealStep;
  return s;
}

constexpr SealSteps kSealSteps = MakeSealSteps();

// The seal digits of triples t + 1 to t + 32 of a line of the given key, in order.
PWSCRAMBLE_VECTOR_TARGET inline Vec SealDigitsRound(std::uint32_t key, std::size_t t) {
  const Vec first = Splat32(key + static_cast<std::uint32_t>(t + 1) * kSealStep);
  Vec digit[4];
  for (unsigned k = 0; k < 4; ++k) {
    Vec x = Add32(first, Load2(kSealSteps.step[k], kSealSteps.step[k] + 4));
    x = Xor(x, ShiftRight32<16>(x));
    x = MulLo32(x, Splat32(0x85EBCA6Bu));
    x = Xor(x, ShiftRight32<13>(x));
    x = MulLo32(x, Splat32(0xC2B2AE35u));
    x = Xor(x, ShiftRight32<16>(x));
    // The top 16 bits times 7, in the low half of each word; the high half's is 0.
    digit[k] = MulHiU16(ShiftRight32<16>(x), Splat16(7));
  }
  return PackWords(digit[0], digit[1], digit[2], digit[3]);
}

// FillSealDigits on this target, 32 triples a round; out has room for count rounded up to 32.
PWSCRAMBLE_VECTOR_TARGET void FillSealDigitsIn(std::uint64_t hash, std::uint8_t* out,
                                               std::size_t count) {
  const std::uint32_t key = SealKey(hash);
  for (std::size_t t = 0; t < count; t += 32)
    Store2(out + t, out + t + 16, SealDigitsRound(key, t));
}

// SealHolds (decoder.h) on this target, in FillSealDigitsIn's rounds: the digits are compared
// where they are made, in the registers.
PWSCRAMBLE_VECTOR_TARGET bool SealHoldsIn(std::uint64_t hash, const std::uint8_t* firsts,
                                          std::size_t count) {
  const std::uint32_t key = SealKey(hash);
  Vec holds = Splat(0xFF);
  for (std::size_t t = 0; t < count; t += 32) {
    const Vec first = Load2(firsts + t, firsts + t + 16);
    const Vec mask = Add(SealDigitsRound(key, t), Splat(3));
    holds = And(holds, Or(CmpEq(MinU(first, Splat(2)), first), CmpEq(first, mask)));
  }
  return AllSet(holds);
}

// Encode on this target.
PWSCRAMBLE_VECTOR_ENTRY std::size_t EncodeIn(const std::uint8_t* password, std::uint8_t length,
                                             std::uint64_t seed, MaskDigits masks, char* out) {
  const std::size_t count = EncodedLength(length) / 3;
  if (length < 8 || count < kGroup / 2) return scalar::Encode(password, length, seed, masks, out);

  // The values of all triples in writing order, as the scalar Encode computes them, and a mask
  // digit for each; the scramble may write the bytes before the values as well.
  EncodingDraws draws(seed);
  const std::uint8_t leadSalt = draws.LeadSalt();
  const std::uint8_t tailSalt = draws.TailSalt();
  alignas(kClearBlock) std::uint8_t storage[kBodyLead + kMaxEncodedDigits / 3 + kClearBlock];
  std::uint8_t* const values = storage + kBodyLead;
  std::uint8_t digits[kMaskDigitsRoom];
  ScrambleIntoBody(password, length, leadSalt, tailSalt, values);
  values[0] = leadSalt;
  values[1] = length ^ tailSalt;
  values[count - 1] = tailSalt;
  std::memset(values + count, 0, 8);  // the seal's hash reads whole chunks
  if (masks == MaskDigits::kSealed) {
    FillSealDigitsIn(SealHashOfPadded(values, count), digits, count);
  } else {
    draws.Digits(digits, count);
  }

  if (count < kGroup) {
    WriteGroups<kGroup / 2>(values, digits, 0, count - kGroup / 2, out);
  } else {
    std::size_t g = 0;
    for (; count - g > 2 * kGroup; g += 2 * kGroup)
      WriteGroups<kGroup>(values, digits, g, g + kGroup, out);
    // The last two groups end with the last triple; they may overlap each other and the groups
    // before them, and write the same bytes where they do.
    const std::size_t last = count - kGroup;
    WriteGroups<kGroup>(values, digits, count - g > kGroup ? g : last, last, out);
  }
  out[3 * count] = '\0';
  ClearBlocks(storage, kBodyLead + count);
  return 3 * count;
}

// Stores the first n bytes of v (n from 1 to 15) at out, and nothing after them: two stores of
// 8 or 4 bytes that overlap, the second moved down to end at byte n.
PWSCRAMBLE_VECTOR_TARGET inline void StoreFirst(std::uint8_t* out, __m128i v, std::size_t n) {
  if (n >= 8) {
    const __m128i down = Load16(kAscending + n - 8);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), v);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + n - 8), _mm_shuffle_epi8(v, down));
  } else if (n >= 4) {
    const __m128i down = Load16(kAscending + n - 4);
    const auto first = static_cast<std::uint32_t>(_mm_cvtsi128_si32(v));
    const auto last = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi8(v, down)));
    std::memcpy(out, &first, 4);
    std::memcpy(out + n - 4, &last, 4);
  } else {
    auto word = static_cast<std::uint32_t>(_mm_cvtsi128_si32(v));
    for (std::size_t i = 0; i < n; ++i, word >>= 8)
      out[i] = static_cast<std::uint8_t>(word);
  }
}

// The password's bytes of positions p + 1 to p + 16 from the body of a password of length n
// (length holds n in every byte), whose salts are the 16-bit words salts; for a password shorter
// than a block, those beyond n are from the bytes before the body, which are not stored.
PWSCRAMBLE_VECTOR_TARGET inline __m128i UnscrambleBlock(const std::uint8_t* body, std::uint8_t n,
                                                        std::size_t p, std::uint16_t salts,
                                                        __m128i length) {
  const __m128i reverse = _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  const __m128i backwards = Load16(body + n - p - 15);
  const __m128i unsalted = _mm_xor_si128(_mm_shuffle_epi8(backwards, reverse),
                                         _mm_set1_epi16(static_cast<short>(salts)));
  const __m128i stepped = RotateBytes(unsalted, kSteps.inverse + p + 1);
  return _mm_xor_si128(stepped, _mm_and_si128(length, Load16(kSteps.mixMask + p + 1)));
}

// The scalar UnscrambleBody on this target.
PWSCRAMBLE_VECTOR_ENTRY void UnscrambleBodyIn(const std::uint8_t* body, std::uint8_t n,
                                              std::uint8_t evenSalt, std::uint8_t oddSalt,
                                              std::uint8_t* out) {
  if (n == 0) return;
  // Lane m of a block at p takes body byte n - p - m, whose salt follows its parity: the 16-bit
  // words of salts with the even salt in lane m and the odd one in lane m + 1 where n - p - m is
  // even, and swapped where it is odd, chosen in a general register rather than through memory.
  const auto pair = static_cast<std::uint16_t>(evenSalt | oddSalt << 8);
  const auto swapped = static_cast<std::uint16_t>(pair << 8 | pair >> 8);
  const __m128i length = _mm_set1_epi8(static_cast<char>(n));
  const auto block = [&](std::size_t p) {
    return UnscrambleBlock(body, n, p, (n - p) % 2 == 0 ? pair : swapped, length);
  };
  // The passwords of up to two blocks, most of them, without the loop's branches: the two blocks
  // of a password of 17 to 32 bytes at once, one a lane.
  if (n < 16) return StoreFirst(out, block(0), n);
  if (n > 16 && n <= 32) {
    const Vec backwards = Load2(body + n - 15, body + 1);
    const Vec reverse = Repeat<15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0>();
    const Vec unsalted =
        Xor(Shuffle(backwards, reverse), Splat16Lanes(n % 2 == 0 ? pair : swapped, pair));
    const Vec stepped = RotateLanes(unsalted, kSteps.inverse + 1, kSteps.inverse + n - 15);
    const Vec mix = And(Splat(n), Load2(kSteps.mixMask + 1, kSteps.mixMask + n - 15));
    return Store2(out, out + n - 16, Xor(stepped, mix));
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), block(0));
  if (n == 16) return;
  // Positions p + 1 to p + 16, to out[p] on; the last block ends at n, overlapping the one
  // before it.
  const std::size_t last = n - 16u;
  for (std::size_t p = 16;; p += 16) {
    if (p > last) p = last;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + p), block(p));
    if (p == last) return;
  }
}

// The decoding of the texts that Kernels::ReadWhole does not take, out of line.
PWSCRAMBLE_VECTOR_TARGET int DecodeOther(const char* text, std::size_t length, std::uint8_t* out,
                                         std::size_t outSize);

struct Kernels {
  static constexpr std::size_t kFirstsRound = 32;
  PWSCRAMBLE_VECTOR_TARGET static bool ReadWhole(const char* text, std::size_t count,
                                                 std::uint8_t* out) {
    std::size_t k;
    return ReadAllGroups<false>(text, count, out, nullptr, k);
  }
  PWSCRAMBLE_VECTOR_TARGET static int DecodeOther(const char* text, std::size_t length,
                                                  std::uint8_t* out, std::size_t outSize) {
    return codec::PWSCRAMBLE_VECTOR_NAMESPACE::DecodeOther(text, length, out, outSize);
  }
  PWSCRAMBLE_VECTOR_TARGET static std::size_t ReadTriples(const char* text, std::size_t count,
                                                          std::uint8_t* out) {
    return ReadTriplesIn<false>(text, count, out, nullptr);
  }
  PWSCRAMBLE_VECTOR_TARGET static std::size_t ReadEncoderForm(const char* text, std::size_t count,
                                                              std::uint8_t* out,
                                                              std::uint8_t* firsts) {
    return ReadTriplesIn<true>(text, count, out, firsts);
  }
  PWSCRAMBLE_VECTOR_TARGET static bool SealHolds(std::uint64_t hash, const std::uint8_t* firsts,
                                                 std::size_t count) {
    return SealHoldsIn(hash, firsts, count);
  }
  PWSCRAMBLE_VECTOR_TARGET static void UnscrambleBody(const std::uint8_t* body, std::uint8_t n,
                                                      std::uint8_t evenSalt, std::uint8_t oddSalt,
                                                      std::uint8_t* out) {
    UnscrambleBodyIn(body, n, evenSalt, oddSalt, out);
  }
};

// flatten builds the general reading's loops and the unscrambling into it.
PWSCRAMBLE_VECTOR_TARGET __attribute__((noinline, flatten)) int DecodeOther(const char* text,
                                                                            std::size_t length,
                                                                            std::uint8_t* out,
                                                                            std::size_t outSize) {
  return DecodeByRule<Kernels>(text, length, out, outSize);
}

}  // namespace

// The target's entry points (dispatch.h).
PWSCRAMBLE_VECTOR_TARGET std::size_t ReadTriples(const char* text, std::size_t count,
                                                 std::uint8_t* out) noexcept {
  return ReadTriplesIn<false>(text, count, out, nullptr);
}

PWSCRAMBLE_VECTOR_TARGET std::size_t Encode(const std::uint8_t* password, std::uint8_t length,
                                            std::uint64_t seed, MaskDigits masks,
                                            char* out) noexcept {
  return EncodeIn(password, length, seed, masks, out);
}

// flatten inlines the decoder's loops and the unscrambling, built for this target here, into
// the one function, so that a line's decoding makes no further call.
PWSCRAMBLE_VECTOR_TARGET __attribute__((flatten)) int Decode(const char* text, std::size_t length,
                                                             std::uint8_t* out,
                                                             std::size_t outSize) noexcept {
  return DecodeWith<Kernels>(text, length, out, outSize);
}

// The line checks, flattened as Decode is.
PWSCRAMBLE_VECTOR_TARGET __attribute__((flatten)) bool CheckLine(const char* text,
                                                                 std::size_t length,
                                                                 bool sealed) noexcept {
  return CheckLineWith<Kernels>(text, length, sealed);
}

}  // namespace pwscramble::codec::PWSCRAMBLE_VECTOR_NAMESPACE

#undef PWSCRAMBLE_VECTOR_ENTRY
