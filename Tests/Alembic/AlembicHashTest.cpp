/*
 * Pins the MurmurHash3 and SpookyHash functions used with Alembic data to fixed digests. It also
 * checks that feeding SpookyHash in two pieces gives the same digest as one call. wordsHex prints
 * a digest as two 64-bit words, so the expected values do not depend on how Digest formats itself.
 * counting and strided build repeatable inputs of any length.
 */
#include "Util/MurmurHash3.h"
#include "Util/SpookyHash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
	using Alembic::Util::Digest;

	// Bytes 0 to 7 become the first word and bytes 8 to 15 the second, least significant byte
	// first. A digest whose only nonzero byte is d[0] = 1 prints as 0000000000000001
	// 0000000000000000.
	std::string wordsHex(const Digest& iDigest)
	{
		char Text[40];
		std::uint64_t Words[2] = {0, 0};
		for (int i = 0; i < 8; ++i)
		{
			Words[0] |= static_cast<std::uint64_t>(iDigest.d[i]) << (8 * i);
			Words[1] |= static_cast<std::uint64_t>(iDigest.d[8 + i]) << (8 * i);
		}
		std::snprintf(Text, sizeof(Text), "%016llx %016llx", static_cast<unsigned long long>(Words[0]),
			static_cast<unsigned long long>(Words[1]));
		return Text;
	}

	std::vector<std::uint8_t> counting(std::size_t iSize)
	{
		std::vector<std::uint8_t> Bytes(iSize);
		for (std::size_t i = 0; i < iSize; ++i)
		{
			// Bytes 0, 1, 2 and so on, wrapping after 255.
			Bytes[i] = static_cast<std::uint8_t>(i);
		}
		return Bytes;
	}

	// Bytes (7·i + 3) mod 256: no zero runs, so a dropped or misplaced tail byte changes the hash.
	std::vector<std::uint8_t> strided(std::size_t iSize)
	{
		std::vector<std::uint8_t> Bytes(iSize);
		for (std::size_t i = 0; i < iSize; ++i)
		{
			Bytes[i] = static_cast<std::uint8_t>((7 * i + 3) % 256);
		}
		return Bytes;
	}

	struct FMurmurCase
	{
		const char* Name;
		std::vector<std::uint8_t> Input;
		const char* Expected;
	};

	TEST(AlembicMurmurHash3, MatchesKnownVectorsAcrossBlockAndTailSizes)
	{
		// The two ints are read back as 8 raw bytes in host order, the same memory the digest test
		// below hashes.
		const std::int32_t TwoTriangleCounts[2] = {3, 3};
		const std::uint8_t* CountBytes = reinterpret_cast<const std::uint8_t*>(TwoTriangleCounts);
		// Sizes 0, 1, 3, 16, 31 and 8 cover empty input, short tails, exactly one 16-byte block,
		// and a block followed by the longest tail.
		const FMurmurCase Cases[] = {
			{"empty", {}, "0000000000000000 0000000000000000"},
			{"one byte", {'a'}, "85555565f6597889 e6b53a48510e895a"},
			{"three bytes", {'a', 'b', 'c'}, "b4963f3f3fad7867 3ba2744126ca2d52"},
			{"one whole block", counting(16), "444924b591903f30 ab906456762fe845"},
			{"block and 15-byte tail", counting(31), "053dd3e1a32cd094 9ee59aefb4005490"},
			{"int32 face counts 3 3", {CountBytes, CountBytes + 8}, "09b57a74a6de7111 af95714fe7fbaefd"},
		};
		for (const FMurmurCase& Case : Cases)
		{
			SCOPED_TRACE(Case.Name);
			EXPECT_EQ(wordsHex(Alembic::Util::MurmurHash3_x64_128(Case.Input.data(), Case.Input.size())), Case.Expected);
		}
	}

	TEST(AlembicMurmurHash3, StoresFirstWordThenSecondLittleEndian)
	{
		const std::int32_t TwoTriangleCounts[2] = {3, 3};
		// Same input as the last known-vector case, compared through Digest::str, so the stored
		// byte order is checked as well as the word values.
		const Digest Key = Alembic::Util::MurmurHash3_x64_128(TwoTriangleCounts, sizeof(TwoTriangleCounts));
		// As stored before the payload of a real Maya cache's face counts.
		EXPECT_EQ(Key.str(), "1171dea6747ab509fdaefbe74f7195af");
	}

	TEST(AlembicSpookyHash, MatchesKnownVectorsOnShortAndLongPaths)
	{
		struct FCase
		{
			std::size_t Size;
			const char* Expected;
		};
		const FCase Cases[] = {
			{0, "232706fc6bf50919 8b72ee65b4e851c7"},
			{1, "4b87fa4c899cff30 81b68b651a1176a5"},
			{12, "55c0306fc907b8e3 88580fb4eec096a4"},
			{16, "996b234d7cd0c4ed 8a808f0f205dfad7"},
			{32, "e10b9985690e40f4 28554cf193842d36"},
			{100, "9c6d47f3223495a7 0a9a967ba851da93"},
			{191, "5a8b556721e70004 bfbe8ba61a7acb43"},
			{192, "4bd5231fc1b3b9cf f70d440762d6f476"},
			{300, "5fed2a2acbdfb6a4 11142dfa3d3e2a8c"},
		};
		for (const FCase& Case : Cases)
		{
			SCOPED_TRACE(Case.Size);
			const std::vector<std::uint8_t> Input = strided(Case.Size);
			EXPECT_EQ(wordsHex(Alembic::Util::SpookyHash128(Input.data(), Input.size())), Case.Expected);
		}
	}

	TEST(AlembicSpookyHash, PiecewiseUpdatesEqualOneShotHash)
	{
		// Splits straddle the 16-, 32-, 96- and 192-byte boundaries of the two code paths.
		const std::vector<std::uint8_t> Input = strided(300);
		// Each pair hashes bytes [first, second) after bytes [0, first) and compares the result
		// with a one-shot hash of the first second bytes. The pair {0, 1} begins with an empty
		// update.
		const std::size_t Splits[][2] = {{0, 1}, {15, 17}, {31, 100}, {95, 191}, {191, 193}, {200, 300}};
		for (const auto& Split : Splits)
		{
			SCOPED_TRACE(testing::Message() << Split[0] << ".." << Split[1]);
			Alembic::Util::SpookyHash Hasher;
			Hasher.update(Input.data(), Split[0]);
			Hasher.update(Input.data() + Split[0], Split[1] - Split[0]);
			EXPECT_EQ(Hasher.final(), Alembic::Util::SpookyHash128(Input.data(), Split[1]));
		}
	}
} // namespace
