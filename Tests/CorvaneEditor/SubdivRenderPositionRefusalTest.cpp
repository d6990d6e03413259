// A mesh whose saved render positions are not finite, or lie beyond what matching can place, is refused
// by every cook that matches its cage against them, naming the mesh and the vertex, before any position
// is bucketed.

#include "FbxMeshImporter.h"

#include "Engine/SkeletalMesh.h"
#include "Engine/StaticMesh.h"
#include "Matching/SubdivPositionCells.h"
#include "Matching/SubdivRenderMatching.h"
#include "Rendering/SkeletalMeshRenderData.h"
#include "SubdivAssetUserData.h"
#include "SubdivCookBPF.h"
#include "SubdivInfo.h"
#include "SubdivMeshAssetTestSupport.h"
#include "Tests/LogCapture.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace
{
	// Checks that render positions which are not finite, or finite but more than 2097152 units
	// from the origin, are refused with an error naming the mesh and the vertex. BadCoordinates
	// pairs each bad value with how the message prints it and the words before the coordinates,
	// and each test plants one value and compares the message text. The validator is tested
	// directly, then through the skeletal cook, which must leave an earlier sound cook untouched,
	// and through the static bake, which must create no package and attach no user data. A cell
	// test pins how GetPositionCell clamps every float, including NaN and the infinities.
	struct FBadCoordinate
	{
		const char* Name;
		// The coordinate planted in a position: the first three entries are not finite, and the
		// last two are finite but out of range.
		float Value;
		/** How the message prints it. */
		const TCHAR* Printed;
		/** The message's words between the vertex and its coordinates. */
		const TCHAR* Reason;
	};

	// The reason words shared by the three non-finite cases; the finite cases use the shorter
	// words and get BeyondRange appended instead.
	constexpr const TCHAR* NotFinite = TEXT("has a position that is not finite ");
	// -2097152.25 lies a quarter unit past the magnitude of 2097152 that the validator test
	// accepts, and with six significant digits it prints as -2.09715e+06.
	const FBadCoordinate BadCoordinates[] = {
		{"NaN", std::numeric_limits<float>::quiet_NaN(), TEXT("nan"), NotFinite},
		{"+Inf", std::numeric_limits<float>::infinity(), TEXT("inf"), NotFinite},
		{"-Inf", -std::numeric_limits<float>::infinity(), TEXT("-inf"), NotFinite},
		{"largest float", std::numeric_limits<float>::max(), TEXT("3.40282e+38"), TEXT("has a position ")},
		{"just past 2^21", -2097152.25f, TEXT("-2.09715e+06"), TEXT("has a position ")},
	};

	/** Whether the message goes on after the coordinates, as it does for a finite position out of range. */
	bool IsBeyondRange(const FBadCoordinate& Bad)
	{
		// The table's finite values are exactly its out-of-range ones, so finiteness alone picks
		// the message ending.
		return FMath::IsFinite(Bad.Value);
	}

	// Appended after the closing parenthesis of the coordinates, for finite values only.
	constexpr const TCHAR* BeyondRange = TEXT(" more than 2097152 units from the origin, beyond what matching can place");

	/** The damaged vertex and the coordinate it loses, different per case so no case passes by another's position. */
	constexpr int32 DamagedVertex = 7;

	// All error-level messages of the capture as UTF-8, streamed after a failed expectation so the
	// output shows why it failed.
	std::string Errors(const FLogCapture& Log)
	{
		return TCHAR_TO_UTF8(*Log.Messages(ELogVerbosity::Error));
	}

	/** The 54-quad cube written by WriteGridCubeFbx, imported as both kinds of mesh under /Game/<Test>/. */
	class SubdivRenderPositionRefusal : public testing::Test
	{
	protected:
		// Each test gets its own content folder /Game/<test name> and its own directory with a
		// freshly written grid cube FBX, so one test's imports never meet another's packages or
		// files.
		virtual void SetUp() override
		{
			const std::string TestName = testing::UnitTest::GetInstance()->current_test_info()->name();
			Folder = FString(TEXT("/Game/")) + UTF8_TO_TCHAR(TestName.c_str());
			Dir = MakeMeshTestDir(TestName.c_str());
			FbxPath = FString(UTF8_TO_TCHAR(WriteGridCubeFbx(Dir / "GridCube.fbx", 3, "CubeMat").c_str()));
		}

		virtual void TearDown() override { std::filesystem::remove_all(Dir); }

		FString Folder;
		std::filesystem::path Dir;
		FString FbxPath;
	};
}

TEST(SubdivPositionCells, EveryFloatHasACellWhoseNeighboursFitInt32)
{
	// Cells are clamped to plus or minus 2^30, so the cells on either side of any cell still fit
	// in int32.
	constexpr int32 Outermost = 1 << 30;
	struct FCase
	{
		const char* Name;
		float Coordinate;
		int32 Cell;
	};
	// One cell per 0.001 units: 0.001 maps to 1 and -0.002 to -2. 3.0e6 times 1000 is 3.0e9, which
	// is past int32, so it clamps to the outermost cell. The infinities clamp the same way, and
	// NaN falls in cell 0.
	const FCase Cases[] = {
		{"origin", 0.0f, 0},
		{"one tolerance", 0.001f, 1},
		{"two tolerances below", -0.002f, -2},
		{"past int32 once scaled", 3.0e6f, Outermost},
		{"past int32 below", -3.0e6f, -Outermost},
		{"largest float", std::numeric_limits<float>::max(), Outermost},
		{"lowest float", std::numeric_limits<float>::lowest(), -Outermost},
		{"+Inf", std::numeric_limits<float>::infinity(), Outermost},
		{"-Inf", -std::numeric_limits<float>::infinity(), -Outermost},
		{"NaN", std::numeric_limits<float>::quiet_NaN(), 0},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// Y is fixed at 1.0 and must land in cell 1000 in every case, so each axis is shown to be
		// mapped on its own.
		const FSubdivPositionCell Cell = GetPositionCell(FVector3f(Case.Coordinate, 1.0f, Case.Coordinate));
		EXPECT_EQ(Cell.X, Case.Cell);
		EXPECT_EQ(Cell.Y, 1000);
		EXPECT_EQ(Cell.Z, Case.Cell);
	}
}

TEST(SubdivRenderMatching, ValidateRenderPositionsNamesTheMeshAndTheFirstVertexThatIsNotFinite)
{
	// Vertex 1 sits at exactly plus and minus 2097152 and is accepted, so the limit itself is
	// allowed; the accepting call must also leave Error empty.
	TArray<FVector3f> Positions = {FVector3f(0, 0, 0), FVector3f(2097152.0f, -2097152.0f, 2), FVector3f(1, 2, 3), FVector3f(4, 5, 6)};
	FString Error;
	EXPECT_TRUE(ValidateRenderPositions(TEXT("/Game/M.M"), Positions, Error)) << TCHAR_TO_UTF8(*Error);
	EXPECT_TRUE(Error.IsEmpty());
	for (int32 Axis = 0; Axis < 3; ++Axis)
	{
		for (const FBadCoordinate& Bad : BadCoordinates)
		{
			SCOPED_TRACE(std::string(Bad.Name) + " on axis " + std::to_string(Axis));
			TArray<FVector3f> Damaged = Positions;
			// Vertices 2 and 3 are both damaged, so the message must name the first bad one,
			// vertex 2.
			Damaged[2][Axis] = Bad.Value;
			Damaged[3][Axis] = Bad.Value;
			EXPECT_FALSE(ValidateRenderPositions(TEXT("/Game/M.M"), Damaged, Error));
			// The undamaged coordinates of vertex 2 print as 1, 2 and 3, and only the damaged axis
			// shows the printed form of the bad value.
			const FString Printed[3] = {Axis == 0 ? Bad.Printed : TEXT("1"), Axis == 1 ? Bad.Printed : TEXT("2"), Axis == 2 ? Bad.Printed : TEXT("3")};
			// The whole message is compared. For NaN on axis 0 it reads: mesh /Game/M.M: render
			// vertex 2 has a position that is not finite (nan, 2, 3), with no suffix.
			EXPECT_EQ(std::string(TCHAR_TO_UTF8(*Error)),
				std::string(TCHAR_TO_UTF8(*FString::Printf(TEXT("mesh /Game/M.M: render vertex 2 %s(%s, %s, %s)%s"), Bad.Reason, *Printed[0], *Printed[1],
					*Printed[2], IsBeyondRange(Bad) ? BeyondRange : TEXT("")))));
		}
	}
}

TEST_F(SubdivRenderPositionRefusal, SkeletalCookRefusesTheMeshAndLeavesTheAssetAsItWas)
{
	FString Error;
	USkeletalMesh* Mesh = UnFbx::FFbxMeshImporter::ImportSkeletalMesh(FbxPath, CreatePackage(*(Folder + TEXT("/Mesh"))), TEXT("Mesh"), RF_Public, Error);
	ASSERT_NE(Mesh, nullptr) << TCHAR_TO_UTF8(*Error);
	USubdivInfo* Info = NewObject<USubdivInfo>(CreatePackage(*(Folder + TEXT("/Subdiv"))), TEXT("Subdiv"), RF_Public);
	{
		FLogCapture Log;
		// A first, sound cook gives the asset the CookVersion and MaxLevel that every refused cook
		// must leave as they are.
		ASSERT_TRUE(USubdivCookBPF::CookFromSkeletalMesh(Mesh, 1, Info)) << Errors(Log);
	}
	const FGuid CookVersion = Info->CookVersion;
	// A reference into the render data of LOD 0: writing through it changes what the cook reads
	// for vertex 7, without rebuilding the mesh.
	FVector3f& Position = Mesh->GetResourceForRendering()->LODRenderData[0].StaticVertexBuffers.PositionVertexBuffer.VertexPosition(DamagedVertex);
	const FVector3f Sound = Position;
	for (const FBadCoordinate& Bad : BadCoordinates)
	{
		SCOPED_TRACE(Bad.Name);
		// Restoring the sound position first leaves exactly one bad coordinate in each case.
		Position = Sound;
		Position.Y = Bad.Value;
		FLogCapture Log;
		EXPECT_FALSE(USubdivCookBPF::CookFromSkeletalMesh(Mesh, 1, Info));
		// Y is the middle coordinate, so the message is checked in two parts: the prefix up to the
		// parenthesis here, and the printed value framed by commas below.
		const FString Expected = FString::Printf(TEXT("CookFromSkeletalMesh: skeletal read failed: mesh %s: render vertex %d %s("),
			*Mesh->GetPathName(), DamagedVertex, Bad.Reason);
		EXPECT_TRUE(Log.Contains(ELogVerbosity::Error, *Expected)) << Errors(Log);
		EXPECT_TRUE(Log.Contains(ELogVerbosity::Error, FString::Printf(TEXT(", %s, "), Bad.Printed))) << Errors(Log);
		// A refused cook must not touch the asset: CookVersion and MaxLevel stay as the sound cook
		// left them.
		EXPECT_EQ(Info->CookVersion, CookVersion);
		EXPECT_EQ(Info->MaxLevel, 1);
	}
}

TEST_F(SubdivRenderPositionRefusal, StaticBakeRefusesTheMeshAndWritesNothing)
{
	FString Error;
	UStaticMesh* Mesh = UnFbx::FFbxMeshImporter::ImportStaticMesh(FbxPath, CreatePackage(*(Folder + TEXT("/Mesh"))), TEXT("Mesh"), RF_Public, Error);
	ASSERT_NE(Mesh, nullptr) << TCHAR_TO_UTF8(*Error);
	// X is not restored between cases, since each case overwrites it; Y and Z keep their imported
	// values.
	FVector3f& Position = Mesh->GetRenderData()->LODResources[0].VertexBuffers.PositionVertexBuffer.VertexPosition(DamagedVertex);
	for (const FBadCoordinate& Bad : BadCoordinates)
	{
		SCOPED_TRACE(Bad.Name);
		Position.X = Bad.Value;
		FLogCapture Log;
		EXPECT_EQ(USubdivCookBPF::CookStaticMeshToAsset(Mesh, 1, Folder + TEXT("/Baked"), false, FString()), nullptr);
		// X is the first coordinate, so its printed value follows the parenthesis directly and the
		// whole prefix can be checked as one string.
		const FString Expected = FString::Printf(TEXT("CookStaticMeshToAsset: static read failed: mesh %s: render vertex %d %s(%s, "),
			*Mesh->GetPathName(), DamagedVertex, Bad.Reason, Bad.Printed);
		EXPECT_TRUE(Log.Contains(ELogVerbosity::Error, *Expected)) << Errors(Log);
		// Nothing is written: no baked package exists, and the source mesh gets no subdivision
		// user data.
		EXPECT_EQ(FindPackage(nullptr, *(Folder + TEXT("/Baked"))), nullptr);
		EXPECT_EQ(Mesh->GetAssetUserData<USubdivAssetUserData>(), nullptr);
	}
}
