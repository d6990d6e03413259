/*
 * Checks the MD5 hasher against known digests along three routes: hashing a byte buffer in one
 * call, feeding an FMD5 in pieces and reading it through FMD5Hash::Set, and hashing files on disk
 * with FMD5Hash::HashFile. The file tests run in a fixture that writes each message into a
 * temporary folder named after the process and removes it afterwards. The fixture also resets the
 * file-manager failure injection, so an open refused in one test cannot carry into the next.
 * Digests are compared as hex text from LexToString, which is empty for an invalid hash.
 */
#include "Misc/SecureHash.h"

#include "CoreMinimal.h"
#include "Serialization/Archive.h"
#include "Tests/FileManagerTestControl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{
	namespace fs = std::filesystem;

	// Name labels each case in SCOPED_TRACE and becomes its file name. In the boundary cases MD5
	// adds one 0x80 byte and an 8-byte length. So 55+1+8 = 64 fills one block exactly, 56 bytes
	// spill the length into a second block, and a full 64-byte message needs a whole second block
	// of padding.
	struct FKnownDigest
	{
		const char* Name;
		std::string Message;
		const TCHAR* Digest;
	};

	/** The test suite of RFC 1321, then messages that end on each padding boundary of a 64-byte block (digests from coreutils' md5sum). */
	const FKnownDigest KnownDigests[] = {
		{"Empty", "", TEXT("d41d8cd98f00b204e9800998ecf8427e")},
		{"OneLetter", "a", TEXT("0cc175b9c0f1b6a831c399e269772661")},
		{"Abc", "abc", TEXT("900150983cd24fb0d6963f7d28e17f72")},
		{"MessageDigest", "message digest", TEXT("f96b697d7cb7938d525a2f31aaf161d0")},
		{"Alphabet", "abcdefghijklmnopqrstuvwxyz", TEXT("c3fcd3d76192e4007dfb496cca67e13b")},
		{"AlphaNumeric", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", TEXT("d174ab98d277d9f5a5611c2c9f419d9f")},
		{"EightyDigits", "12345678901234567890123456789012345678901234567890123456789012345678901234567890", TEXT("57edf4a22be3c955ac49da2e2107b67a")},
		{"LengthFitsTheBlock", std::string(55, 'x'), TEXT("04364420e25c512fd958a70738aa8f72")},
		{"LengthNeedsASecondBlock", std::string(56, 'x'), TEXT("668a72d5ba17f08e62dabcafad6db14b")},
		{"WholeBlock", std::string(64, 'x'), TEXT("c1bb4f81d892b2d57947682aeb252456")},
	};

	/** A folder of its own per test, removed afterwards. */
	class SecureHashFileTest : public testing::Test
	{
	protected:
		virtual void SetUp() override
		{
			// The process id keeps test processes that run at the same time out of each other's
			// folders. The remove_all first clears anything left by an earlier run that had the
			// same id.
			Root = fs::temp_directory_path() / ("corvane_md5_" + std::to_string(getpid()));
			fs::remove_all(Root);
			fs::create_directories(Root);
		}

		virtual void TearDown() override
		{
			// Reset runs before the folder is removed, so a refusal injected by
			// FailOpensForReadUnder does not outlive its test.
			FFileManagerTestControl::Reset();
			fs::remove_all(Root);
		}

		FString WriteFile(const std::string& Name, const std::string& Bytes) const
		{
			// Binary and trunc write the bytes unchanged and overwrite a file of the same name.
			// Stream closes as the function returns, so the caller hashes the complete file.
			std::ofstream Stream(Root / Name, std::ios::binary | std::ios::trunc);
			Stream << Bytes;
			return FString(UTF8_TO_TCHAR((Root / Name).string().c_str()));
		}

		fs::path Root;
	};
} // namespace

TEST(SecureHash, BytesGiveTheKnownDigests)
{
	for (const FKnownDigest& Known : KnownDigests)
	{
		SCOPED_TRACE(Known.Name);
		EXPECT_EQ(FMD5::HashBytes(reinterpret_cast<const uint8*>(Known.Message.data()), Known.Message.size()), FString(Known.Digest));
	}
}

TEST(SecureHash, PiecesOfAnySizeGiveTheDigestOfTheWhole)
{
	// Entry 6 is the 80-digit message. Piece sizes 1, 3, 63, 64 and 65 split it into 80 single
	// bytes, 26 threes and a 2, 63+17, 64+16 and 65+15, so pieces fall across the 64-byte block
	// boundary in each way. Min trims the last piece to what remains.
	const FKnownDigest& Known = KnownDigests[6];
	const uint8* Bytes = reinterpret_cast<const uint8*>(Known.Message.data());
	for (uint64 PieceSize : {1, 3, 63, 64, 65})
	{
		SCOPED_TRACE(PieceSize);
		FMD5 MD5;
		for (uint64 Offset = 0; Offset < Known.Message.size(); Offset += PieceSize)
		{
			MD5.Update(Bytes + Offset, FMath::Min<uint64>(PieceSize, Known.Message.size() - Offset));
		}
		FMD5Hash Hash;
		Hash.Set(MD5);
		EXPECT_EQ(LexToString(Hash), FString(Known.Digest));
		// Final starts a new message: the same hasher gives the empty digest next.
		Hash.Set(MD5);
		EXPECT_EQ(LexToString(Hash), FString(KnownDigests[0].Digest));
	}
}

TEST_F(SecureHashFileTest, FilesGiveTheKnownDigests)
{
	for (const FKnownDigest& Known : KnownDigests)
	{
		SCOPED_TRACE(Known.Name);
		const FMD5Hash Hash = FMD5Hash::HashFile(*WriteFile(Known.Name, Known.Message));
		// An invalid hash stops the test here instead of adding two more failures per case.
		ASSERT_TRUE(Hash.IsValid());
		EXPECT_EQ(Hash.GetSize(), 16);
		EXPECT_EQ(LexToString(Hash), FString(Known.Digest));
	}
}

TEST_F(SecureHashFileTest, AFileLargerThanOneReadIsHashedWhole)
{
	// A million 'a's: the long message of the RFC's suite, read in several pieces.
	const FString Path = WriteFile("Million.bin", std::string(1000000, 'a'));
	TArray<uint8> Scratch;
	// Passing Scratch makes HashFile read into the caller's buffer. The buffer staying smaller
	// than the file shows the file was read in more than one piece, and a call without a buffer
	// must give an equal hash.
	const FMD5Hash Hash = FMD5Hash::HashFile(*Path, &Scratch);
	EXPECT_EQ(LexToString(Hash), FString(TEXT("7707d6ae4e027c70eea2a935c2296f21")));
	EXPECT_LT(Scratch.Num(), 1000000);
	EXPECT_EQ(FMD5Hash::HashFile(*Path), Hash);
}

TEST_F(SecureHashFileTest, DifferentBytesOfTheSameSizeDiffer)
{
	// Both messages are 17 bytes long, so only their content can make the digests differ.
	const FMD5Hash First = FMD5Hash::HashFile(*WriteFile("First.abc", "cache, first take"));
	const FMD5Hash Second = FMD5Hash::HashFile(*WriteFile("Second.abc", "cache, other take"));
	ASSERT_TRUE(First.IsValid() && Second.IsValid());
	EXPECT_NE(First, Second);
}

TEST_F(SecureHashFileTest, AFileThatCannotBeReadHasNoDigest)
{
	// A path that was never written gives an invalid hash whose text is empty.
	const FMD5Hash Missing = FMD5Hash::HashFile(*FString(UTF8_TO_TCHAR((Root / "Missing.abc").string().c_str())));
	EXPECT_FALSE(Missing.IsValid());
	EXPECT_TRUE(LexToString(Missing).IsEmpty());

	const FString Path = WriteFile("Refused.abc", "bytes");
	// The refusal is injected for this path only. After Reset the same file hashes, so the earlier
	// failure came from the open. A null archive is also invalid.
	FFileManagerTestControl::FailOpensForReadUnder(Path);
	EXPECT_FALSE(FMD5Hash::HashFile(*Path).IsValid());
	FFileManagerTestControl::Reset();
	EXPECT_TRUE(FMD5Hash::HashFile(*Path).IsValid());
	EXPECT_FALSE(FMD5Hash::HashFileFromArchive(nullptr).IsValid());
}
