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
// Splat16(word), LoadTwice(the same sixteen bytes twice) and Repeat<sixteen chars>() the same in
// both lanes; the byte operations Add, Sub, SubSatU (unsigned, down to 0), MinU, MaxU, CmpEq, And,
// Or, Shuffle (within each lane), Blend(a, b, mask), AllSet (every byte 0xFF), AnySet (some bit
// set), and InterleaveLow(a, b) and InterleaveHigh(a, b), the low (high) 8 bytes of each lane of a
// and b taken in turn, a's first; the 16-bit MulHiU16, MulLo16, ShiftRight8 and Pack16(a, b), each
// lane's words of a and then of b (each below 256) as its bytes; Splat16Lanes(low, high), a 16-bit
// word in each lane; Low and High, the lanes as 128-bit vectors, and Lanes(low, high) the two as
// one; StoreJoined(out, v, shuffle), the
// low lane at out and the high lane, shuffled by the second 16 bytes at shuffle (the first are 0 to
// 15), at out + 16; RotateBytes(bytes, factors), each of 16 bytes times its 16-bit factor with the
// two bytes of the product OR-ed together, RotateLanes(v, lowFactors, highFactors) the same for
// each lane of v, and HighBytesReversed(bytes, factors), the high bytes of those products in
// reverse order. For the seal, in 32-bit words, four a lane: Splat32, Repeat32<four words>(),
// Splat32Lanes(low, high) (low in each word of the low lane, high in the high lane's), Add32,
// MulLo32, Xor, ShiftRight32<bits>, and HighHalves(a, b), the high 16 bits of each word of a in its
// low half and those of b in its high half.
#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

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

// The shuffle that joins groups of 8, loaded at 16 - d: 0 to 7 from byte 16 on, and bytes that
// clear after them.
constexpr std::uint8_t kJoinHalves[32] = {
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
    0,    1,    2,    3,    4,    5,    6,    7,    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};

// 0 and 1 in turn, from which a shuffle that alternates two bytes is loaded, the second first
// when loaded at 1.
constexpr std::uint8_t kAlternating[17] = {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0};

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

// Reads the groups of kTriples (16 or 8) triples at a and b (which may overlap) when all of them
// are in the form that the decoder's loops read (ReadTriples), or with kExact in the encoder's
// own form (IsEncoderForm): their bytes to the lanes of values, a group of 8 twice in its lane,
// and each first character less '0' to those of firsts; false otherwise. A group of 8 is 24
// bytes: 16 and then 8 a lane. Taking the groups' places rather than their triples' indexes lets
// a caller that knows the text's length find the last group without dividing it by 3.
template <unsigned kTriples, bool kExact>
PWSCRAMBLE_VECTOR_TARGET inline bool ReadGroupValues(const char* a, const char* b, Vec& values,
                                                     Vec& firsts) {
  constexpr bool kHalf = kTriples == 8;  // two parts, the second of 8 bytes a lane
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
  values = Add(Add(hundreds, tens), component[2]);
  if constexpr (kExact) {
    // The encoder leads with 1 or 2 exactly the values of 100 and more, so that "256" to
    // "299", which read as 0 to 43, are not its form, nor is any triple led by 0.
    const Vec led = CmpEq(MinU(component[0], Splat(2)), component[0]);
    bad = Or(bad, Xor(led, CmpEq(MaxU(values, Splat(100)), values)));
  }
  firsts = component[0];
  return !AnySet(bad);
}

// ReadGroupValues of the groups from triples ta and tb of text on, with the groups' bytes stored
// to out[ta] and out[tb] on and with kExact their first characters less '0' to firsts[ta] and
// firsts[tb] on; nothing is written when it returns false. When tb is 1 to
// kTriples after ta, the two groups' bytes are stored as one run (StoreJoinedGroups), which may
// write zero bytes after the second group, up to out[ta + 2 * kTriples - 1]; nothing else is
// written after the second group.
template <unsigned kTriples, bool kExact>
PWSCRAMBLE_VECTOR_TARGET bool ReadGroups(const char* text, std::size_t ta, std::size_t tb,
                                         std::uint8_t* out, std::uint8_t* firsts) {
  constexpr bool kHalf = kTriples == 8;
  Vec values;
  Vec firstChars;
  if (!ReadGroupValues<kTriples, kExact>(text + 3 * ta, text + 3 * tb, values, firstChars))
    return false;
  if constexpr (kExact) {
    if (kHalf) {
      Store2Half(firsts + ta, firsts + tb, firstChars);
    } else {
      Store2(firsts + ta, firsts + tb, firstChars);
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

// The shuffles that put the characters of a group of 16 triples in their places, 16 bytes (part
// q, 0 to 2) of its 48 at a time, from each of three sources: the first characters (triple t at
// byte t), and the tens and units of triples 0 to 7 and of 8 to 15 (triple t at bytes 2t and
// 2t + 1 of its source); 0x80 clears a byte. A group of 8 takes parts 0 and 1 of the first two.
struct Scatter {
  std::uint8_t from[3][3][16];  // [source][part]
  bool used[3][3];              // whether the part takes any byte of the source
};

constexpr Scatter MakeScatter() noexcept {
  Scatter s{};
  for (unsigned q = 0; q < 3; ++q) {
    for (unsigned j = 0; j < 16; ++j) {
      const unsigned t = (16 * q + j) / 3;  // place 16q + j holds character (16q + j) % 3 of t
      const unsigned c = (16 * q + j) % 3;
      for (auto& source : s.from)
        source[q][j] = 0x80;
      const unsigned source = c == 0 ? 0 : t < 8 ? 1 : 2;
      s.from[source][q][j] = static_cast<std::uint8_t>(c == 0 ? t : 2 * (t % 8) + c - 1);
      s.used[source][q] = true;
    }
  }
  return s;
}

constexpr Scatter kScatter = MakeScatter();

// kScatter.from[kSource][kPart] as a constant, Get().
template <unsigned kSource, unsigned kPart, class = std::make_index_sequence<16>>
struct ScatterShuffle;

template <unsigned kSource, unsigned kPart, std::size_t... kByte>
struct ScatterShuffle<kSource, kPart, std::index_sequence<kByte...>> {
  PWSCRAMBLE_VECTOR_TARGET static Vec Get() {
    return Repeat<static_cast<char>(kScatter.from[kSource][kPart][kByte])...>();
  }
};

// Part kPart of the text of the groups in the sources, each lane's; a group of 8 (kHalf) has no
// third source, nor any byte of it in the half of part 1 that it writes.
template <unsigned kPart, bool kHalf>
PWSCRAMBLE_VECTOR_TARGET inline Vec ScatteredPart(const Vec (&source)[3]) {
  Vec part = Shuffle(source[0], ScatterShuffle<0, kPart>::Get());
  if constexpr (kScatter.used[1][kPart])
    part = Or(part, Shuffle(source[1], ScatterShuffle<1, kPart>::Get()));
  if constexpr (!kHalf && kScatter.used[2][kPart])
    part = Or(part, Shuffle(source[2], ScatterShuffle<2, kPart>::Get()));
  return part;
}

// The tens and units characters of 8 triples a lane, in that order, from 16-bit words that hold a
// triple's value v in the high byte and -10 * (v / 100), modulo 256, in the low byte: the high 16
// bits of the word times 6554, shifted down by 8, are v / 10 (the low byte is too small to change
// them), and v / 10 times 0xF601 holds v / 10 in its low byte and -10 * (v / 10) in its high
// byte, which, added to the word byte by byte, leave the tens and the units.
PWSCRAMBLE_VECTOR_TARGET inline Vec TensAndUnits(Vec words) {
  const Vec tenths = ShiftRight8(MulHiU16(words, Splat16(6554)));
  return Add(Add(words, MulLo16(tenths, Splat16(0xF601))), Splat('0'));
}

// The seal's mix (SealMix, format.h) of each 32-bit word but its last step, which leaves the top
// 16 bits, which alone make the digit, as they are.
PWSCRAMBLE_VECTOR_TARGET inline Vec SealMixTop(Vec x) {
  x = Xor(x, ShiftRight32<16>(x));
  x = MulLo32(x, Splat32(0x85EBCA6Bu));
  x = Xor(x, ShiftRight32<13>(x));
  return MulLo32(x, Splat32(0xC2B2AE35u));
}

// The seal's digits, as 16-bit words, of the triples kFrom to kFrom + 7 of each lane, counted from
// the one whose input is first's: the mixes of the even ones and of the odd ones, whose top
// halves, joined, are in order.
template <std::uint32_t kFrom>
PWSCRAMBLE_VECTOR_TARGET inline Vec SealDigitWords(Vec first) {
  constexpr std::uint32_t kStep = kSealStep;
  const Vec even = SealMixTop(Add32(
      first,
      Repeat32<kFrom * kStep, (kFrom + 2) * kStep, (kFrom + 4) * kStep, (kFrom + 6) * kStep>()));
  const Vec odd = SealMixTop(Add32(first, Repeat32<(kFrom + 1) * kStep, (kFrom + 3) * kStep,
                                                   (kFrom + 5) * kStep, (kFrom + 7) * kStep>()));
  // Each top half times 7, whose product's high 16 bits are the digit (SealDigit).
  return MulHiU16(HighHalves(even, odd), Splat16(7));
}

// The seal's digits (0 to 6) of the groups of kTriples (16 or 8) triples from indices a and b (the
// triples' numbers from a + 1 and b + 1) of a line of the given key, each lane's in order; a lane
// of 8 has its digits twice.
template <unsigned kTriples>
PWSCRAMBLE_VECTOR_TARGET inline Vec SealDigits(std::uint32_t key, std::size_t a, std::size_t b) {
  const Vec first = Splat32Lanes(key + static_cast<std::uint32_t>(a + 1) * kSealStep,
                                 key + static_cast<std::uint32_t>(b + 1) * kSealStep);
  const Vec low = SealDigitWords<0>(first);
  return Pack16(low, kTriples == 16 ? SealDigitWords<8>(first) : low);
}

// The mask digits (0 to 6) of the groups of kTriples triples from indices a and b, in the lanes as
// Load2 (for 8, Load2Half) reads them: drawn beforehand, or the seal's, made where they are used.
struct DrawnDigits {
  const std::uint8_t* digits;
  template <unsigned kTriples>
  PWSCRAMBLE_VECTOR_TARGET Vec Of(std::size_t a, std::size_t b) const {
    return kTriples == 16 ? Load2(digits + a, digits + b) : Load2Half(digits + a, digits + b);
  }
};

struct SealedDigits {
  std::uint32_t key;
  template <unsigned kTriples>
  PWSCRAMBLE_VECTOR_TARGET Vec Of(std::size_t a, std::size_t b) const {
    return SealDigits<kTriples>(key, a, b);
  }
};

// Writes the triples of the groups of kTriples (16 or 8) values at a and b (by index into values)
// to out: the hundreds digit of a value of 100 or more, its mask digit 3 + d (d of digits)
// otherwise, then the tens and units. A group of 8 is 24 bytes: 16 and then 8 a lane.
// WriteGroupsOf takes the groups' values in the lanes of v, as WriteGroups loads them.
template <unsigned kTriples, class Digits>
PWSCRAMBLE_VECTOR_ENTRY void WriteGroupsOf(Vec v, const Digits& digits, std::size_t a,
                                           std::size_t b, char* out) {
  constexpr bool kHalf = kTriples == 8;
  const Vec atLeast100 = CmpEq(MaxU(v, Splat(100)), v);
  const Vec atLeast200 = CmpEq(MaxU(v, Splat(200)), v);
  const Vec hundredsDigit = Blend(Splat('1'), Splat('2'), atLeast200);
  const Vec firsts =
      Blend(Add(digits.template Of<kTriples>(a, b), Splat('3')), hundredsDigit, atLeast100);
  // -10 * (v / 100), modulo 256, for TensAndUnits.
  const Vec lessHundreds = Blend(And(atLeast100, Splat(0xF6)), Splat(0xEC), atLeast200);
  Vec source[3] = {firsts, TensAndUnits(InterleaveLow(lessHundreds, v)), Zero()};
  Store2(out + 3 * a, out + 3 * b, ScatteredPart<0, kHalf>(source));
  if constexpr (kHalf) {
    Store2Half(out + 3 * a + 16, out + 3 * b + 16, ScatteredPart<1, kHalf>(source));
  } else {
    source[2] = TensAndUnits(InterleaveHigh(lessHundreds, v));
    Store2(out + 3 * a + 16, out + 3 * b + 16, ScatteredPart<1, kHalf>(source));
    Store2(out + 3 * a + 32, out + 3 * b + 32, ScatteredPart<2, kHalf>(source));
  }
}

template <unsigned kTriples, class Digits>
PWSCRAMBLE_VECTOR_ENTRY void WriteGroups(const std::uint8_t* values, const Digits& digits,
                                         std::size_t a, std::size_t b, char* out) {
  const Vec v = kTriples == 8 ? Load2Half(values + a, values + b) : Load2(values + a, values + b);
  WriteGroupsOf<kTriples>(v, digits, a, b, out);
}

// Writes the triples of the count values (8 or more) with the mask digits of digits, as groups:
// pairs of 16, a pair's second group moved back to end with the last triple where it would pass
// it, and two of 8, the second ending with the last triple, for a line of at most 16 or for what
// the pairs leave. Groups may overlap each other and those before them, and write the same bytes
// where they do. A line of at most two groups of 16 has its own copy of the writing, so that the
// compiler keeps no constant of it on the stack for the loop.
template <class Digits>
PWSCRAMBLE_VECTOR_ENTRY void WriteTriplesIn(const std::uint8_t* values, std::size_t count,
                                            const Digits& digits, char* out) {
  if (count <= kGroup) return WriteGroups<kGroup / 2>(values, digits, 0, count - kGroup / 2, out);
  if (count <= 2 * kGroup) return WriteGroups<kGroup>(values, digits, 0, count - kGroup, out);
  std::size_t g = 0;
  for (; g + kGroup < count; g += 2 * kGroup)
    WriteGroups<kGroup>(values, digits, g, std::min(g + kGroup, count - kGroup), out);
  if (g < count) WriteGroups<kGroup / 2>(values, digits, count - kGroup, count - kGroup / 2, out);
}

// WriteTriplesIn with drawn digits, out of line: the library's own lines are sealed, and a second
// inlined copy of the writing would double the frame in which a build without optimisation, or
// with AddressSanitizer, keeps its locals, and which the C interface's clearing must reach.
PWSCRAMBLE_VECTOR_TARGET __attribute__((noinline)) void WriteDrawnTriples(
    const std::uint8_t* values, std::size_t count, const std::uint8_t* digits, char* out) {
  WriteTriplesIn(values, count, DrawnDigits{digits}, out);
}

// Each position's forward rotation factor (kSteps.forward) times 257: the high byte of a byte
// times 2^k * 257 is the byte rotated left by k, the two parts of the byte that a rotation moves
// landing in it apart.
struct ForwardRotations {
  std::uint16_t factor[256];
};

constexpr ForwardRotations MakeForwardRotations() noexcept {
  ForwardRotations r{};
  for (std::size_t i = 0; i < 256; ++i)
    r.factor[i] = static_cast<std::uint16_t>(kSteps.forward[i] * 257u);
  return r;
}

constexpr ForwardRotations kForwardRotations = MakeForwardRotations();

// The forward steps of positions j to j + 15 for the bytes at those positions, stored reversed
// from values[at] on (at may be below 0), so that position j + 15 lands at values[at] and position
// j at values[at + 15], and salted with salt, whose lanes alternate as the body bytes' salts do
// from values[at] on. Returns the bytes stored; with kStored false, values is not used (it may be
// null) and nothing is stored.
template <bool kStored>
PWSCRAMBLE_VECTOR_TARGET inline __m128i StepBlock(__m128i bytes, std::size_t j, std::uint8_t length,
                                                  __m128i salt, std::uint8_t* values,
                                                  std::ptrdiff_t at) {
  const __m128i mix =
      _mm_and_si128(_mm_set1_epi8(static_cast<char>(length)), Load16(kSteps.mixMask + j));
  const __m128i stepped =
      HighBytesReversed(_mm_xor_si128(bytes, mix), kForwardRotations.factor + j);
  const __m128i block = _mm_xor_si128(stepped, salt);
  if constexpr (kStored) _mm_storeu_si128(reinterpret_cast<__m128i*>(values + at), block);
  return block;
}

// Room before the values for the bytes that ScrambleIntoBody writes there.
constexpr std::size_t kScrambleLead = 8;

// Two of the blocks that ScrambleIntoBody stores, as the seal's hash takes them: first, the
// block of positions 1 to 16, stored to end at body byte length + 1, and last, the block stored
// from body byte 2 (the same block for a password of 16 bytes; first again below 16 bytes).
struct ScrambledBlocks {
  __m128i first;
  __m128i last;
};

// Body bytes 2 to length + 1 (values[2] on) of a password of 8 bytes or more: the forward step
// of position length + 2 - k, salted. 16 positions at a time, the last block overlapping the
// one before it; a password shorter than a block is read in two 8-byte parts that overlap, and
// its block also writes values[1] and up to 6 bytes before values, which the caller then
// overwrites or clears. With kStored false nothing is stored (values may be null), and only the
// blocks returned are made, which for a password of at most 31 bytes are all of them.
template <bool kStored>
PWSCRAMBLE_VECTOR_TARGET ScrambledBlocks ScrambleIntoBody(const std::uint8_t* password,
                                                          std::uint8_t length,
                                                          std::uint8_t leadSalt,
                                                          std::uint8_t tailSalt,
                                                          std::uint8_t* values) {
  // Body byte k takes the lead salt when k is even, the tail salt when odd: lane m of a block
  // stored from body byte k takes the salt of k + m, and every block but the last is stored from
  // a byte of the parity of length.
  const __m128i salts = _mm_cvtsi32_si128(leadSalt | tailSalt << 8);
  const __m128i ofLength = _mm_shuffle_epi8(salts, Load16(kAlternating + length % 2));
  if (length < 16) {
    // Bytes 0 to 7 from the first part; byte j from 8 on is byte j + 16 - length of the pair.
    const __m128i pair = _mm_unpacklo_epi64(
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(password)),
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(password + length - 8)));
    const __m128i gather = _mm_add_epi8(
        Load16(kAscending),
        _mm_and_si128(_mm_set_epi64x(-1, 0), _mm_set1_epi8(static_cast<char>(16 - length))));
    // values[length - 14] is a body byte of the parity of length.
    const __m128i block = StepBlock<kStored>(_mm_shuffle_epi8(pair, gather), 1, length, ofLength,
                                             values, length - 14);
    return {block, block};
  }
  // Positions j to j + 15, which become body bytes length + 2 - j down to length - 13 - j; the
  // last block, from position length - 15, is stored from body byte 2.
  const std::size_t last = length - 15u;
  const __m128i fromTwo = _mm_shuffle_epi8(salts, Load16(kAlternating));
  if (last == 1) {
    const __m128i block = StepBlock<kStored>(Load16(password), 1, length, fromTwo, values, 2);
    return {block, block};
  }
  const __m128i first =
      StepBlock<kStored>(Load16(password), 1, length, ofLength, values, length - 14);
  for (std::size_t j = 17; j < last; j += 16)
    StepBlock<kStored>(Load16(password + j - 1), j, length, ofLength, values,
                       static_cast<std::ptrdiff_t>(length - 13 - j));
  return {first, StepBlock<kStored>(Load16(password + last - 1), last, length, fromTwo, values, 2)};
}

// 0x80 (a shuffle's clearing index) 16 times, 0 to 15, then 0x80 32 times: a shuffle that moves a
// block's bytes up by k, clearing the others, is loaded at 16 - k, and one that moves them down
// by k at 16 + k.
constexpr std::uint8_t kShifting[64] = {
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
    0,    1,    2,    3,    4,    5,    6,    7,    8,    9,    10,   11,   12,   13,   14,   15,
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};

// 0xFF at byte 32 alone: loaded at 32 - p, a mask of byte p of 16 (none when p is beyond them).
constexpr std::uint8_t kOneByte[64] = {0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                       0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                       0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                       0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// The longest password whose values the encoding keeps in registers: 32 of them, two registers.
// A third register for longer ones had the compiler spill values to the stack, where they stayed
// after the call (found by tests/c_api/wipe_test.cpp run on passwords of those lengths).
constexpr std::size_t kSealedInRegisters = 29;

// The values of a password of 8 to kSealedInRegisters bytes: values 0 to 15 in low and 16 to 31
// in high, those from count on zero, so that their 8-byte halves are the seal's chunks.
struct ValuesInRegisters {
  __m128i low;
  __m128i high;
};

// The values of a password of 8 to kSealedInRegisters bytes, made from the blocks that
// ScrambleIntoBody makes and the salts, kept in registers to the writing: loaded back from the
// values right after their stores, each chunk of the seal's hash would take bytes of several
// stores and wait for all of them to reach the cache, and every mask digit waits for the hash
// (bench/codec_bench's BM_LineEncode shows it); and values never stored need no clearing.
PWSCRAMBLE_VECTOR_TARGET inline ValuesInRegisters ValuesOfBlocks(ScrambledBlocks blocks,
                                                                 std::uint8_t length,
                                                                 std::uint8_t leadSalt,
                                                                 std::uint8_t tailSalt) {
  const std::size_t count = length + 3u;
  // Values 0 and 1 in the low word, the lead salt and the length byte.
  const __m128i front = _mm_cvtsi32_si128(leadSalt | (length ^ tailSalt) << 8);
  __m128i low;
  if (length >= 16) {
    // The last block holds values 2 to 17.
    low = _mm_alignr_epi8(blocks.last, _mm_slli_si128(front, 14), 14);
  } else {
    // The first block's byte i is value length - 14 + i; the bytes it has below value 2 are
    // the front's.
    low = _mm_blend_epi16(_mm_shuffle_epi8(blocks.first, Load16(kShifting + 30 - length)), front,
                          0x01);
  }
  // Values 16 to length + 1 from the first block, the rest zero.
  __m128i high = _mm_shuffle_epi8(blocks.first, Load16(kShifting + 46 - length));
  // The tail salt, value count - 1.
  const __m128i tail = _mm_set1_epi8(static_cast<char>(tailSalt));
  low = _mm_or_si128(low, _mm_and_si128(tail, Load16(kOneByte + 32 - (count - 1))));
  high = _mm_or_si128(high, _mm_and_si128(tail, Load16(kOneByte + 48 - (count - 1))));
  return {low, high};
}

// SealHashOfPadded of the count values in registers.
PWSCRAMBLE_VECTOR_TARGET inline std::uint64_t SealHashOf(ValuesInRegisters values,
                                                         std::size_t count) {
  SealHash hash(count);
  hash.Chunk(static_cast<std::uint64_t>(_mm_cvtsi128_si64(values.low)));
  hash.Chunk(static_cast<std::uint64_t>(_mm_extract_epi64(values.low, 1)));
  if (count > 16) hash.Chunk(static_cast<std::uint64_t>(_mm_cvtsi128_si64(values.high)));
  if (count > 24) hash.Chunk(static_cast<std::uint64_t>(_mm_extract_epi64(values.high, 1)));
  return hash.Value();
}

// The 16 values from value k on (k from 1 to 16) of those in registers, zero after value 31.
PWSCRAMBLE_VECTOR_TARGET inline __m128i ValuesFrom(ValuesInRegisters values, std::size_t k) {
  return _mm_or_si128(_mm_shuffle_epi8(values.low, Load16(kShifting + 16 + k)),
                      _mm_shuffle_epi8(values.high, Load16(kShifting + k)));
}

// The seal digits of triples t + 1 to t + 32 of a line of the given key, in order.
PWSCRAMBLE_VECTOR_TARGET inline Vec SealDigitsRound(std::uint32_t key, std::size_t t) {
  return SealDigits<kGroup>(key, t, t + kGroup);
}

// SealHolds (decoder.h) on this target, in SealDigitsRound's rounds: the digits are compared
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

// Encode on this target of the lines whose values are stored (EncodeIn), out of line, so that
// the lines that keep them in registers set up no frame for their storage.
PWSCRAMBLE_VECTOR_TARGET __attribute__((noinline)) std::size_t EncodeStored(
    const std::uint8_t* password, std::uint8_t length, std::uint64_t seed, MaskDigits masks,
    char* out) {
  if (length < 8 || length > kMaxEncodablePassword)
    return scalar::Encode(password, length, seed, masks, out);
  const std::size_t count = length + 3u;

  // The values of all triples in writing order, as the scalar Encode computes them; the scramble
  // may write the bytes before the values as well.
  EncodingDraws draws(seed);
  const std::uint8_t leadSalt = draws.LeadSalt();
  const std::uint8_t tailSalt = draws.TailSalt();
  std::uint8_t storage[kScrambleLead + kMaxEncodedDigits / 3 + kClearBlock];
  std::uint8_t* const values = storage + kScrambleLead;
  ScrambleIntoBody<true>(password, length, leadSalt, tailSalt, values);
  values[0] = leadSalt;
  values[1] = length ^ tailSalt;
  values[count - 1] = tailSalt;
  std::memset(values + count, 0, 8);  // the seal's hash reads whole chunks
  if (masks == MaskDigits::kSealed) {
    WriteTriplesIn(values, count, SealedDigits{SealKey(SealHashOfPadded(values, count))}, out);
  } else {
    std::uint8_t digits[kMaskDigitsRoom];
    draws.Digits(digits, count);
    WriteDrawnTriples(values, count, digits, out);
  }
  out[3 * count] = '\0';
  ClearBlocks(storage, kScrambleLead + count);
  return 3 * count;
}

// Encode on this target. The sealed lines of 8 to kSealedInRegisters bytes, most lines, keep
// their values in registers from the scramble to the writing, in WriteTriplesIn's groups: one or
// two of 8 for up to 16 triples, one or two of 16 for up to 32.
PWSCRAMBLE_VECTOR_ENTRY std::size_t EncodeIn(const std::uint8_t* password, std::uint8_t length,
                                             std::uint64_t seed, MaskDigits masks, char* out) {
  if (masks != MaskDigits::kSealed || length < 8 || length > kSealedInRegisters)
    return EncodeStored(password, length, seed, masks, out);
  const std::size_t count = length + 3u;
  const EncodingDraws draws(seed);
  const ValuesInRegisters values = ValuesOfBlocks(
      ScrambleIntoBody<false>(password, length, draws.LeadSalt(), draws.TailSalt(), nullptr),
      length, draws.LeadSalt(), draws.TailSalt());
  const SealedDigits digits{SealKey(SealHashOf(values, count))};
  if (count <= kGroup) {
    const std::size_t last = count - kGroup / 2;
    WriteGroupsOf<kGroup / 2>(Lanes(values.low, ValuesFrom(values, last)), digits, 0, last, out);
  } else {
    const std::size_t last = count - kGroup;
    WriteGroupsOf<kGroup>(Lanes(values.low, ValuesFrom(values, last)), digits, 0, last, out);
  }
  out[3 * count] = '\0';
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

// The password's bytes of positions p + 1 to p + 16 from body bytes n - p down to n - p - 15 in
// that order, salted with the bytes of salts, for a password of length n (length holds n in
// every byte).
PWSCRAMBLE_VECTOR_TARGET inline __m128i StepBackBlock(__m128i reversed, std::size_t p,
                                                      __m128i salts, __m128i length) {
  const __m128i unsalted = _mm_xor_si128(reversed, salts);
  const __m128i stepped = RotateBytes(unsalted, kSteps.inverse + p + 1);
  return _mm_xor_si128(stepped, _mm_and_si128(length, Load16(kSteps.mixMask + p + 1)));
}

// The password's bytes of positions 1 to 16 and n - 15 to n of a password of length n (17 to 32),
// one a lane, from the body bytes n down to n - 15 and 16 down to 1 in the lanes of reversed,
// salted with the bytes of salts (length holds n in every byte).
PWSCRAMBLE_VECTOR_TARGET inline Vec StepBackEnds(Vec reversed, std::uint8_t n, Vec salts,
                                                 Vec length) {
  const Vec stepped =
      RotateLanes(Xor(reversed, salts), kSteps.inverse + 1, kSteps.inverse + n - 15);
  return Xor(stepped, And(length, Load2(kSteps.mixMask + 1, kSteps.mixMask + n - 15)));
}

// The password's bytes of positions p + 1 to p + 16 from the body of a password of length n
// (length holds n in every byte), whose salts are the 16-bit words salts; for a password shorter
// than a block, those beyond n are from the bytes before the body, which are not stored.
PWSCRAMBLE_VECTOR_TARGET inline __m128i UnscrambleBlock(const std::uint8_t* body, std::uint8_t n,
                                                        std::size_t p, std::uint16_t salts,
                                                        __m128i length) {
  const __m128i reverse = _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  const __m128i backwards = Load16(body + n - p - 15);
  return StepBackBlock(_mm_shuffle_epi8(backwards, reverse), p,
                       _mm_set1_epi16(static_cast<short>(salts)), length);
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
    const Vec salts = Splat16Lanes(n % 2 == 0 ? pair : swapped, pair);
    return Store2(out, out + n - 16, StepBackEnds(Shuffle(backwards, reverse), n, salts, Splat(n)));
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

// The most triples of a line that is decoded in registers: its password, of at most 32 bytes, is
// two blocks.
constexpr std::size_t kHeldTriples = 2 * kGroup + 3;

// Values 0 to 15, 16 to 31 and 32 on of a line of 8 to kHeldTriples triples, each at its index,
// and its last value, the tail salt. Held in registers from the reading to the unscrambling, the
// values are never stored, so that there is nothing to clear and no load waits for the stores of
// a reading.
struct HeldValues {
  __m128i low;
  __m128i high;
  __m128i top;   // only for a line of more than 2 * kGroup triples
  __m128i tail;  // in every byte
};

// Reads the count (8 to kHeldTriples) triples of the 3 * count characters of text, as
// ReadAllGroups does, into held; false when one of them is not in the form. The groups are joined
// in registers as StoreJoinedGroups joins them in memory.
PWSCRAMBLE_VECTOR_TARGET inline bool ReadHeld(const char* text, std::size_t n, std::size_t count,
                                              HeldValues& held) {
  Vec values;
  Vec firsts;
  if (count > 2 * kGroup) {
    // Two groups of 16 from triple 0 on, and the last 8, whose values from 32 on are moved down
    // to their indexes less 32.
    Vec last;
    if (!ReadGroupValues<kGroup, false>(text, text + 3 * kGroup, values, firsts) ||
        !ReadGroupValues<kGroup / 2, false>(text + n - 3 * kGroup / 2, text + n - 3 * kGroup / 2,
                                            last, firsts))
      return false;
    held.low = Low(values);
    held.high = High(values);
    held.top = _mm_shuffle_epi8(Low(last), Load16(kAscending + (5 * kGroup / 2 - count)));
    held.tail = _mm_shuffle_epi8(Low(last), _mm_set1_epi8(15));
    return true;
  }
  if (count >= kGroup) {
    const std::size_t apart = count - kGroup;
    if (!ReadGroupValues<kGroup, false>(text, text + n - 3 * kGroup, values, firsts)) return false;
    held.low = Low(values);
    held.high = _mm_shuffle_epi8(High(values), Load16(kJoinShuffles.row[apart] + 16));
  } else {
    const std::size_t apart = count - kGroup / 2;
    if (!ReadGroupValues<kGroup / 2, false>(text, text + n - 3 * kGroup / 2, values, firsts))
      return false;
    const __m128i second = _mm_shuffle_epi8(High(values), Load16(kJoinHalves + 16 - apart));
    held.low = _mm_blend_epi16(Low(values), second, 0xF0);
    held.high = _mm_setzero_si128();
  }
  // A group of 8 is twice in its lane, so that the last triple is the lane's last byte either way.
  held.tail = _mm_shuffle_epi8(High(values), _mm_set1_epi8(15));
  return true;
}

// Byte m of the result is value indices[m] (0 to 31) of held, or zero where indices[m] has its
// high bit set: bit 4 of an index chooses the register, and moved to bit 7, blendv's choice.
// With kTop, indexes 32 to 47 as well, whose bit 5, moved to bit 7, chooses held.top.
template <bool kTop>
PWSCRAMBLE_VECTOR_TARGET inline __m128i PickValues(const HeldValues& held, __m128i indices) {
  const __m128i picked =
      _mm_blendv_epi8(_mm_shuffle_epi8(held.low, indices), _mm_shuffle_epi8(held.high, indices),
                      _mm_slli_epi16(indices, 3));
  if constexpr (!kTop) return picked;
  return _mm_blendv_epi8(picked, _mm_shuffle_epi8(held.top, indices), _mm_slli_epi16(indices, 2));
}

// UnscrambleBodyIn of the body at value 1 of held, for a password of n (at most 32) bytes, with n
// in every byte of length, and with kTop from the values of held.top as well: the same steps on the
// values taken from the registers rather than loaded from memory. The indexes and salts are made
// from length and the salts in the vector registers, where the values are, so that the values do
// not wait for a trip through a general register.
template <bool kTop>
PWSCRAMBLE_VECTOR_TARGET inline void UnscrambleHeld(const HeldValues& held, std::uint8_t n,
                                                    __m128i length, std::uint8_t* out) {
  if (n == 0) return;
  const __m128i evenSalt = held.tail;
  const __m128i oddSalt = _mm_shuffle_epi8(held.low, _mm_setzero_si128());
  // Body bytes n down to n - 15, values n + 1 down to n - 14; those below value 2 are beyond the
  // password and not stored. Body byte n - m, value n + 1 - m, is even where its value's index is
  // odd, which, moved to bit 7, chooses its salt.
  const __m128i indices = _mm_add_epi8(
      length, _mm_setr_epi8(1, 0, -1, -2, -3, -4, -5, -6, -7, -8, -9, -10, -11, -12, -13, -14));
  const __m128i first = PickValues<kTop>(held, indices);
  const __m128i firstSalts = _mm_blendv_epi8(oddSalt, evenSalt, _mm_slli_epi16(indices, 7));
  if (n <= 16) {
    const __m128i block = StepBackBlock(first, 0, firstSalts, length);
    if (n < 16) return StoreFirst(out, block, n);
    return _mm_storeu_si128(reinterpret_cast<__m128i*>(out), block);
  }
  // Body bytes 16 down to 1, values 17 down to 2, the even ones first.
  const __m128i last =
      _mm_shuffle_epi8(_mm_alignr_epi8(held.high, held.low, 2),
                       _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0));
  const Vec salts = Lanes(firstSalts, _mm_unpacklo_epi8(evenSalt, oddSalt));
  Store2(out, out + n - 16, StepBackEnds(Lanes(first, last), n, salts, Lanes(length, length)));
}

// Decode (internal.h) of a text of 8 to kHeldTriples triples that ReadHeld reads, from the
// registers, or kNotReadWhole for any other text.
PWSCRAMBLE_VECTOR_ENTRY int DecodeHeldIn(const char* text, std::size_t n, std::uint8_t* out,
                                         std::size_t outSize) {
  if (n < 3 * kGroup / 2 || n > 3 * kHeldTriples || n % 3 != 0) return kNotReadWhole;
  const std::size_t count = n / 3;
  HeldValues held;
  if (!ReadHeld(text, n, count, held)) return kNotReadWhole;
  // The length byte, value 1, takes the tail salt: in every byte for the unscrambling, and in a
  // general register for the checks and the stores.
  const __m128i lengths = _mm_xor_si128(_mm_shuffle_epi8(held.low, _mm_set1_epi8(1)), held.tail);
  const auto length =
      static_cast<std::uint8_t>(_mm_extract_epi8(held.low, 1) ^ _mm_extract_epi8(held.tail, 0));
  // As ReadValues and FinishDecoding reject them.
  if (length > count - 3) return PWSCRAMBLE_ERROR_NOT_ENCODED;
  if (length > outSize) return PWSCRAMBLE_ERROR_BUFFER_TOO_SMALL;
  // Only the longest lines' passwords take values from 32 on.
  if (count > 2 * kGroup) {
    UnscrambleHeld<true>(held, length, lengths, out);
  } else {
    UnscrambleHeld<false>(held, length, lengths, out);
  }
  return length;
}

// The decoding of the texts that Kernels::DecodeHeld does not take, out of line, so that the
// common decoding needs no room for stored values: DecodeWhole's, and when it does not read them
// either, the general reading's.
PWSCRAMBLE_VECTOR_TARGET int DecodeOther(const char* text, std::size_t length, std::uint8_t* out,
                                         std::size_t outSize);

struct Kernels {
  static constexpr std::size_t kFirstsRound = 32;
  PWSCRAMBLE_VECTOR_TARGET static bool ReadWhole(const char* text, std::size_t count,
                                                 std::uint8_t* out) {
    std::size_t k;
    return ReadAllGroups<false>(text, count, out, nullptr, k);
  }
  PWSCRAMBLE_VECTOR_TARGET static int DecodeHeld(const char* text, std::size_t length,
                                                 std::uint8_t* out, std::size_t outSize) {
    return DecodeHeldIn(text, length, out, outSize);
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

// flatten builds the readings' loops and the unscrambling into it.
PWSCRAMBLE_VECTOR_TARGET __attribute__((noinline, flatten)) int DecodeOther(const char* text,
                                                                            std::size_t length,
                                                                            std::uint8_t* out,
                                                                            std::size_t outSize) {
  const int status = DecodeWhole<Kernels>(text, length, out, outSize);
  return status != kNotReadWhole ? status : DecodeByRule<Kernels>(text, length, out, outSize);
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
