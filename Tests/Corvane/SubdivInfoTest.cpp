/*
 * Checks the reflected shape and defaults of the subdivision asset. It covers a new object's
 * zeroed fields, and the script package that registers the class and its three structs. It also
 * covers which properties the editor shows read-only, hides or lets edit, deep copies of level
 * arrays, and what duplication carries over. MakeSmallLevel builds a tiny two-point level that the
 * copy and duplication tests change and then compare against a fresh build. The last test runs the
 * "obj dump" console command through the self-registering exec chain and matches its text for the
 * class default object.
 */
#include "CoreUObject.h"
#include "Misc/SelfRegisteringExec.h"
#include "SubdivInfo.h"

#include <gtest/gtest.h>

namespace
{
	// Point 0 takes one stencil (index 0, weight 1) and point 1 takes two (indices 0 and 1, weight
	// 0.5 each), so counts {1, 2} with offsets {0, 1} cover exactly the three index and weight
	// entries.
	FSubdivLevel MakeSmallLevel()
	{
		FSubdivLevel Level;
		Level.StencilCounts = {1, 2};
		Level.StencilOffsets = {0, 1};
		Level.StencilIndices = {0, 0, 1};
		Level.StencilWeights = {1.0f, 0.5f, 0.5f};
		Level.NumOutVerts = 2;
		Level.RefLimitPositions = {FVector3f(0, 0, 0), FVector3f(1, 2, 3)};
		// The two added points make the box span (0,0,0) to (1,2,3), the same extent as
		// RefLimitPositions.
		Level.Bounds += FVector3f(0, 0, 0);
		Level.Bounds += FVector3f(1, 2, 3);
		Level.RenderUVs = {FVector2f(0.25f, 0.75f)};
		Level.Sections.Add({0, 0, 1});
		return Level;
	}
}

TEST(SubdivInfo, ANewAssetIsEmptyAndNeverCooked)
{
	const USubdivInfo* Info = NewObject<USubdivInfo>();
	EXPECT_EQ(Info->StencilFormatVersion, 0);
	// The default 0 must differ from the current format version, so a freshly constructed asset
	// can never pass for one built with the current stencil layout.
	EXPECT_NE(Info->StencilFormatVersion, USubdivInfo::CurrentStencilFormatVersion);
	EXPECT_EQ(Info->Levels.Num(), 0);
	EXPECT_EQ(Info->MaxLevel, 0);
	EXPECT_FALSE(Info->CookVersion.IsValid());
	EXPECT_EQ(Info->TablesChangeCount, 0);
	EXPECT_FALSE(Info->bFlipNormals);
	EXPECT_TRUE(Info->SourceSkeletalMesh.IsNull());
	EXPECT_EQ(Info->AlembicFrameRate, 0.0f);
	// Pins the current version at 2, so raising the constant means updating this expectation too.
	EXPECT_EQ(USubdivInfo::CurrentStencilFormatVersion, 2);
}

TEST(SubdivInfo, ScriptPackageHoldsTheAssetTypes)
{
	// A null outer searches the loaded packages, so a null result means the module's reflection
	// data never registered.
	UPackage* Script = FindPackage(nullptr, TEXT("/Script/Corvane"));
	ASSERT_NE(Script, nullptr);
	EXPECT_EQ(FindObject<UClass>(Script, TEXT("SubdivInfo")), USubdivInfo::StaticClass());
	for (const TCHAR* Struct : {TEXT("SubdivSection"), TEXT("SubdivLevel"), TEXT("SubdivMaterialSlot")})
	{
		EXPECT_NE(FindObject<UScriptStruct>(Script, Struct), nullptr) << TCHAR_TO_UTF8(Struct);
	}
	UClass* Class = USubdivInfo::StaticClass();
	EXPECT_TRUE(Class->HasAllClassFlags(CLASS_MatchedSerializers | CLASS_Native | CLASS_RequiredAPI));
	EXPECT_EQ(Class->GetMetaData(TEXT("BlueprintType")), FString(TEXT("true")));
}

TEST(SubdivInfo, EditorVisibilityFollowsTheFieldTable)
{
	UClass* Class = USubdivInfo::StaticClass();
	// Each listed field must be read-only in the details panel (Edit plus EditConst), in the
	// "Subdiv" category, and must carry tooltip metadata.
	const TCHAR* Visible[] = {TEXT("StencilFormatVersion"), TEXT("NumCageVertices"), TEXT("SourceFbxPath"), TEXT("SourceAlembicPath"),
		TEXT("AlembicNumRawPoints"), TEXT("AlembicFrameRate"), TEXT("AlembicStartTime"), TEXT("AlembicNumSamples"), TEXT("AlembicStartFrame"),
		TEXT("AlembicEndFrame"), TEXT("MaxLevel"), TEXT("NumRenderVertices"), TEXT("SourceSkeletalMesh")};
	const TCHAR* Hidden[] = {TEXT("CageVertices"), TEXT("AlembicMeshObjects"), TEXT("AlembicPointRemap"), TEXT("Levels"),
		TEXT("CtrlPointToRenderVertex"), TEXT("bFlipNormals"), TEXT("CookVersion")};
	for (const TCHAR* Name : Visible)
	{
		SCOPED_TRACE(TCHAR_TO_UTF8(Name));
		const FProperty* Property = Class->FindPropertyByName(Name);
		ASSERT_NE(Property, nullptr);
		EXPECT_TRUE(Property->HasAllPropertyFlags(CPF_Edit | CPF_EditConst));
		EXPECT_EQ(Property->GetMetaData(TEXT("Category")), FString(TEXT("Subdiv")));
		EXPECT_FALSE(Property->GetMetaData(TEXT("ToolTip")).IsEmpty());
	}
	for (const TCHAR* Name : Hidden)
	{
		SCOPED_TRACE(TCHAR_TO_UTF8(Name));
		const FProperty* Property = Class->FindPropertyByName(Name);
		ASSERT_NE(Property, nullptr);
		// Excluding CPF_Transient means these hidden fields are still serialized with the asset,
		// only not shown.
		EXPECT_FALSE(Property->HasAnyPropertyFlags(CPF_Edit | CPF_Transient));
	}
	const FProperty* Slots = Class->FindPropertyByName(TEXT("MaterialSlots"));
	// Slot entries can be edited, but the array's size is fixed in the editor.
	EXPECT_TRUE(Slots->HasAllPropertyFlags(CPF_Edit | CPF_EditFixedSize));
	EXPECT_FALSE(Slots->HasAnyPropertyFlags(CPF_EditConst));
	// The change counter is not a reflected property at all, which is why the duplication test
	// below expects it to restart at zero.
	EXPECT_EQ(Class->FindPropertyByName(TEXT("TablesChangeCount")), nullptr);

	const UScriptStruct* SlotStruct = FSubdivMaterialSlot::StaticStruct();
	// Within a slot, the name is read-only while the material stays assignable.
	EXPECT_TRUE(SlotStruct->FindPropertyByName(TEXT("SlotName"))->HasAllPropertyFlags(CPF_Edit | CPF_EditConst));
	EXPECT_FALSE(SlotStruct->FindPropertyByName(TEXT("Material"))->HasAnyPropertyFlags(CPF_EditConst));
	EXPECT_TRUE(SlotStruct->FindPropertyByName(TEXT("Material"))->HasAllPropertyFlags(CPF_Edit));
}

TEST(SubdivInfo, CopiedLevelsAreIndependent)
{
	TArray<FSubdivLevel> Levels = {MakeSmallLevel()};
	// The copy must be deep: the edits below to the original's weights, sections and box must not
	// reach it.
	TArray<FSubdivLevel> Copy = Levels;
	Levels[0].StencilWeights[0] = 9.0f;
	Levels[0].Sections[0].NumTriangles = 5;
	Levels[0].Bounds += FVector3f(10, 10, 10);
	const FSubdivLevel Expected = MakeSmallLevel();
	EXPECT_EQ(Copy[0].StencilWeights, Expected.StencilWeights);
	EXPECT_EQ(Copy[0].Sections, Expected.Sections);
	// Only Max is compared because adding (10,10,10) to a box within (0,0,0)..(1,2,3) moves only
	// Max.
	EXPECT_EQ(Copy[0].Bounds.Max, Expected.Bounds.Max);
	EXPECT_EQ(Copy[0].RefLimitPositions, Expected.RefLimitPositions);
}

TEST(SubdivInfo, TablesChangeCountCountsAndIsNeverStoredOrDuplicated)
{
	USubdivInfo* Info = NewObject<USubdivInfo>();
	// One call takes the counter from 0 to 1.
	Info->MarkTablesChanged();
	EXPECT_EQ(Info->TablesChangeCount, 1);
	Info->CookVersion = FGuid::NewGuid();
	Info->Levels.Add(MakeSmallLevel());
	Info->MaxLevel = 0;

	// DuplicateObject copies through reflected serialization, so CookVersion and Levels come
	// across while the unreflected counter starts again at 0.
	const USubdivInfo* Copy = DuplicateObject(Info, GetTransientPackage());
	EXPECT_EQ(Copy->TablesChangeCount, 0);
	EXPECT_EQ(Copy->CookVersion, Info->CookVersion);
	ASSERT_EQ(Copy->Levels.Num(), 1);
	EXPECT_EQ(Copy->Levels[0].StencilIndices, Info->Levels[0].StencilIndices);
	EXPECT_EQ(Copy->Levels[0].Sections, Info->Levels[0].Sections);
	// The box's validity flag must survive the duplication along with its extent.
	EXPECT_EQ(Copy->Levels[0].Bounds.IsValid, 1);
}

TEST(SubdivInfo, ClassDefaultObjectDumpsWithCategories)
{
	FStringOutputDevice Out;
	// StaticExec returns true only when some registered handler accepted the command.
	ASSERT_TRUE(FSelfRegisteringExec::StaticExec(nullptr, TEXT("obj dump /Script/Corvane.Default__SubdivInfo"), Out));
	EXPECT_TRUE(Out.StartsWith(TEXT("*** Property dump for object 'SubdivInfo /Script/Corvane.Default__SubdivInfo' ***")));
	// StencilFormatVersion must be the first property printed under the category header, showing
	// its default of 0.
	EXPECT_TRUE(Out.Contains(TEXT("=== Subdiv properties ===\n  StencilFormatVersion=0\n"), ESearchCase::CaseSensitive));
	EXPECT_TRUE(Out.Contains(TEXT("  SourceSkeletalMesh=None\n"), ESearchCase::CaseSensitive));
	// An all-zero GUID prints as 32 zero digits, an empty array as "()", and a null soft pointer
	// as None.
	EXPECT_TRUE(Out.Contains(TEXT("  CookVersion=00000000000000000000000000000000\n"), ESearchCase::CaseSensitive));
	EXPECT_TRUE(Out.Contains(TEXT("  Levels=()\n"), ESearchCase::CaseSensitive));
	EXPECT_TRUE(Out.Contains(TEXT("  bFlipNormals=False\n"), ESearchCase::CaseSensitive));
}
