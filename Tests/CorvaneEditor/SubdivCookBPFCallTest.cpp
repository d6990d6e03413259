/*
 * Tests the editor cook library `USubdivCookBPF` in two ways: its reflected shape, and calling its
 * functions by name with text arguments. The in-process tests look the functions up on the class
 * and run them on its default object through `FTextFunctionCall`. The command-line tests run the
 * corvane program's `call` subcommand against throwaway project folders, then read the saved asset
 * back with `obj dump`. Fixtures (the FBX cube and the Alembic quad cache) are written into one
 * temporary folder per process. Tests that must change nothing compare the saved asset's bytes
 * before and after.
 */
#include "SubdivCookBPF.h"

#include "CorvaneProgramTestSupport.h"
#include "Fbx/SubdivFbxReader.h"
#include "SubdivInfo.h"
#include "SubdivRenderDataBuilder.h"
#include "Tests/LogCapture.h"

#include "Engine/SkeletalMesh.h"
#include "Kismet/BlueprintFunctionLibrary.h"
#include "UObject/Package.h"
#include "UObject/TextFunctionCall.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UnrealType.h"

#include "Alembic/AbcCoreOgawa/All.h"
#include "Alembic/AbcGeom/All.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
	// Converts an FString to a UTF-8 std::string so gtest can compare it with string literals and
	// print it on failure.
	std::string Exact(const FString& Text)
	{
		return TCHAR_TO_UTF8(*Text);
	}

	std::filesystem::path FixtureDir()
	{
		// The process id in the folder name keeps test processes that run at the same time from
		// sharing fixtures; create_directories does nothing if the folder already exists, so every
		// helper gets the same folder.
		const std::filesystem::path Dir = std::filesystem::temp_directory_path() / ("SubdivCookBPFCallTest-" + std::to_string(getpid()));
		std::filesystem::create_directories(Dir);
		return Dir;
	}

	/** A skeletal mesh of the cube cage as the importer would make it, at the asset path /Game/<PackagePath>.<Name>. */
	USkeletalMesh* MakeCubeMesh(const FString& FbxPath, const FString& ImportPath, const TCHAR* PackageName, const TCHAR* Name)
	{
		// The cage is read straight from the FBX; passing an empty ImportPath gives a mesh with no
		// import path, which the skeletal cook then needs an override for.
		FSubdivCage Cage;
		FString Error;
		EXPECT_TRUE(FSubdivFbxReader::ReadCage(FbxPath, Cage, Error)) << Exact(Error);
		USkeletalMesh* Mesh = MakeSubdivSkeletalMesh(Cage, ImportPath);
		// Renaming into a created package puts the mesh at /Game/<PackageName>.<Name>, which is
		// the object path the call arguments name.
		EXPECT_TRUE(Mesh->Rename(Name, CreatePackage(PackageName)));
		// RF_Standalone keeps the mesh from being garbage collected while it is only reachable by
		// path, and RF_Public lets it be found from outside its package.
		Mesh->SetFlags(RF_Public | RF_Standalone);
		return Mesh;
	}

	/** Calls a function of USubdivCookBPF by name with text arguments, as a script does; the outputs as "Name=Value" lines or "error: ...". */
	std::string CallCook(const TCHAR* FunctionName, const TArray<FString>& Arguments)
	{
		UFunction* Function = USubdivCookBPF::StaticClass()->FindFunctionByName(FName(FunctionName));
		if (!Function)
		{
			return "no function";
		}
		// Arguments are converted from text against the function's parameter properties; a failure
		// returns the converter's message and the function is never invoked.
		FTextFunctionCall Call(Function);
		FString Error;
		if (!Call.ImportArguments(Arguments, Error))
		{
			return "error: " + Exact(Error);
		}
		// The cook functions are static, so the class default object stands in as the call target.
		Call.Invoke(USubdivCookBPF::StaticClass()->GetDefaultObject());
		std::string Outputs;
		// Each output parameter becomes one "Name=Value" line; for these functions that is only
		// ReturnValue, giving for example "ReturnValue=True\n".
		for (const FProperty* Output : FTextFunctionCall::GetOutputParameters(Function))
		{
			Outputs += Exact(Output->GetName() + TEXT("=") + Call.ExportValue(Output)) + "\n";
		}
		return Outputs;
	}

	bool Contains(const std::string& Text, const std::string& Part)
	{
		return Text.find(Part) != std::string::npos;
	}
}

// Pins the reflected surface scripts rely on: the class path, its base class and flags, the exact
// function list and order, and each parameter's name, C++ type and flags.
TEST(SubdivCookBPFReflection, TheCookFunctionsCarryTheirFlagsCategoryToolTipsAndParameters)
{
	UClass* Class = USubdivCookBPF::StaticClass();
	EXPECT_EQ(Exact(Class->GetPathName()), "/Script/CorvaneEditor.SubdivCookBPF");
	EXPECT_EQ(Class->GetSuperClass(), UBlueprintFunctionLibrary::StaticClass());
	// An empty own-property list means the library carries no state; every function is static.
	EXPECT_EQ(Class->ClassFlags, CLASS_MatchedSerializers | CLASS_Native | CLASS_RequiredAPI);
	EXPECT_TRUE(Class->GetOwnProperties().IsEmpty());

	// A `const FString&` parameter reflects as an out-parameter passed by const reference, unlike
	// the by-value int32 and pointer parameters.
	const EPropertyFlags ConstReference = CPF_Parm | CPF_OutParm | CPF_ReferenceParm | CPF_ConstParm;
	struct FParameter
	{
		const char* Name;
		const char* CppType;
		EPropertyFlags Flags;
	};
	struct FCase
	{
		const TCHAR* Name;
		const char* ToolTip;
		std::vector<FParameter> Parameters;
	};
	const FCase Cases[] = {
		{TEXT("CookFromAlembic"),
			"Cooks from an Alembic cache: cage topology + UVs + face sets from sample 0, OpenSubdiv stencils,\n"
			"plus the metadata the runtime needs to stream cage points per frame. Returns false on failure.",
			{{"AbcPath", "FString", ConstReference}, {"Level", "int32", CPF_Parm}, {"Out", "USubdivInfo*", CPF_Parm}}},
		{TEXT("CookFromFbx"), "Reads FBX (bind pose), builds stencils via OpenSubdiv, fills Out. Returns false on failure.",
			{{"FbxPath", "FString", ConstReference}, {"Level", "int32", CPF_Parm}, {"Out", "USubdivInfo*", CPF_Parm}}},
		{TEXT("CookFromSkeletalMesh"),
			"Cooks from an imported skeletal mesh: quad cage from the source FBX + OpenSubdiv stencils\n"
			"+ control-point->render-vertex map for runtime skin-cache gather. Returns false on failure.",
			{{"Mesh", "USkeletalMesh*", CPF_Parm}, {"Level", "int32", CPF_Parm}, {"Out", "USubdivInfo*", CPF_Parm},
				{"FbxPathOverride", "FString", ConstReference}}},
	};
	TArray<FString> Listed;
	for (TFieldIterator<UFunction> It(Class); It; ++It)
	{
		Listed.Add(It->GetName());
	}
	// TFieldIterator lists functions in the order the class registers them, so both the names and
	// their order are checked.
	EXPECT_EQ(Exact(FString::Join(Listed, TEXT(","))), "CookFromAlembic,CookFromFbx,CookFromSkeletalMesh");
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Exact(Case.Name));
		UFunction* Function = Class->FindFunctionByName(FName(Case.Name));
		ASSERT_NE(Function, nullptr);
		EXPECT_EQ(Function->FunctionFlags, FUNC_Final | FUNC_Native | FUNC_Static | FUNC_Public | FUNC_BlueprintCallable);
		EXPECT_EQ(Exact(Function->GetMetaData(TEXT("Category"))), "Zephrel");
		EXPECT_EQ(Exact(Function->GetMetaData(TEXT("ToolTip"))), Case.ToolTip);
		const TArray<FProperty*>& Parameters = Function->GetOwnProperties();
		// The return value is reflected as one more property after the declared parameters, hence
		// the +1; it is checked to be last.
		ASSERT_EQ(Parameters.Num(), static_cast<int32>(Case.Parameters.size()) + 1);
		for (int32 Index = 0; Index < static_cast<int32>(Case.Parameters.size()); ++Index)
		{
			SCOPED_TRACE(Case.Parameters[Index].Name);
			EXPECT_EQ(Exact(Parameters[Index]->GetName()), Case.Parameters[Index].Name);
			EXPECT_EQ(Exact(Parameters[Index]->GetCPPType()), Case.Parameters[Index].CppType);
			EXPECT_EQ(Parameters[Index]->PropertyFlags, Case.Parameters[Index].Flags);
		}
		const FProperty* ReturnValue = Function->GetReturnProperty();
		ASSERT_EQ(ReturnValue, Parameters.Last());
		EXPECT_EQ(Exact(ReturnValue->GetName()), "ReturnValue");
		EXPECT_NE(CastField<FBoolProperty>(ReturnValue), nullptr);
	}
	UFunction* Skeletal = Class->FindFunctionByName(TEXT("CookFromSkeletalMesh"));
	// The default for FbxPathOverride is stored as metadata with an empty value, which is what
	// makes the fourth argument optional.
	ASSERT_TRUE(Skeletal->HasMetaData(TEXT("CPP_Default_FbxPathOverride")));
	EXPECT_TRUE(Skeletal->GetMetaData(TEXT("CPP_Default_FbxPathOverride")).IsEmpty());
	// Three of the four inputs are required, because only FbxPathOverride has a default.
	EXPECT_EQ(FTextFunctionCall::GetNumRequiredInputs(Skeletal), 3);
}

TEST(SubdivCookBPFCall, SkeletalCookRunsByNameWithTheMeshGivenAsAnObjectPath)
{
	// The FBX path serves both as the cage source and as the import path recorded on the Imported
	// mesh.
	const FString FbxPath(UTF8_TO_TCHAR(WriteCubeFbx(FixtureDir()).c_str()));
	USkeletalMesh* Imported = MakeCubeMesh(FbxPath, FbxPath, TEXT("/Game/CallTests/Imported"), TEXT("Imported"));
	USkeletalMesh* NotImported = MakeCubeMesh(FbxPath, FString(), TEXT("/Game/CallTests/NotImported"), TEXT("NotImported"));
	// The cook target is created under its own package so it can be named by object path, like the
	// meshes.
	USubdivInfo* Info = NewObject<USubdivInfo>(CreatePackage(TEXT("/Game/CallTests/Cooked")), TEXT("Cooked"), RF_Public | RF_Standalone);

	// Three arguments: the override takes its default, so the mesh's import path is read.
	FLogCapture Log;
	EXPECT_EQ(CallCook(TEXT("CookFromSkeletalMesh"), {TEXT("/Game/CallTests/Imported.Imported"), TEXT("1"), TEXT("/Game/CallTests/Cooked.Cooked")}),
		"ReturnValue=True\n")
		<< Exact(Log.Messages(ELogVerbosity::Error));
	EXPECT_EQ(Info->SourceSkeletalMesh.Get(), Imported);
	EXPECT_EQ(Exact(Info->SourceFbxPath), Exact(FbxPath));
	// A cube cage has 8 control points, and each maps to one render vertex.
	EXPECT_EQ(Info->NumCageVertices, 8);
	EXPECT_EQ(Info->CtrlPointToRenderVertex.Num(), 8);
	EXPECT_EQ(Info->MaxLevel, 1);
	// Levels holds entries 0 through MaxLevel, so MaxLevel 1 gives 2 entries.
	ASSERT_EQ(Info->Levels.Num(), 2);
	// 26 = 8 corner points + 12 edge points + 6 face points from one refinement of the cube's 6
	// quads.
	EXPECT_EQ(Info->Levels[1].NumOutVerts, 26);

	// A mesh without an import path needs the override; left out, the cook refuses and changes nothing.
	EXPECT_EQ(CallCook(TEXT("CookFromSkeletalMesh"), {TEXT("/Game/CallTests/NotImported.NotImported"), TEXT("2"), TEXT("/Game/CallTests/Cooked.Cooked")}),
		"ReturnValue=False\n");
	EXPECT_TRUE(Contains(Exact(Log.Messages(ELogVerbosity::Error)), "CookFromSkeletalMesh: no source FBX path (asset import path empty and no override)"));
	// A refused cook leaves the info exactly as the previous successful cook left it.
	EXPECT_EQ(Info->SourceSkeletalMesh.Get(), Imported);
	EXPECT_EQ(Info->MaxLevel, 1);
	// The object may also be named in the Class'Path' form; the fourth argument supplies the FBX
	// path the mesh lacks.
	EXPECT_EQ(CallCook(TEXT("CookFromSkeletalMesh"),
				  {TEXT("SkeletalMesh'/Game/CallTests/NotImported.NotImported'"), TEXT("2"), TEXT("/Game/CallTests/Cooked.Cooked"), FbxPath}),
		"ReturnValue=True\n");
	EXPECT_EQ(Info->SourceSkeletalMesh.Get(), NotImported);
	EXPECT_EQ(Info->MaxLevel, 2);
	// Level 2 refines the 26-vertex, 48-edge, 24-face level 1 mesh into 26 + 48 + 24 = 98
	// vertices.
	EXPECT_EQ(Info->Levels[2].NumOutVerts, 98);

	// "None" converts to a null Mesh, so the call runs and the cook itself refuses.
	EXPECT_EQ(CallCook(TEXT("CookFromSkeletalMesh"), {TEXT("None"), TEXT("1"), TEXT("/Game/CallTests/Cooked.Cooked")}), "ReturnValue=False\n");
	EXPECT_TRUE(Contains(Exact(Log.Messages(ELogVerbosity::Error)), "CookFromSkeletalMesh: null Mesh"));
	// A wrong class is caught while converting the arguments, so the error comes from the call,
	// not from the cook.
	EXPECT_EQ(CallCook(TEXT("CookFromSkeletalMesh"), {TEXT("/Game/CallTests/Cooked.Cooked"), TEXT("1"), TEXT("/Game/CallTests/Cooked.Cooked")}),
		"error: argument 1 (Mesh): '/Game/CallTests/Cooked.Cooked' is a SubdivInfo, not a SkeletalMesh");
	EXPECT_EQ(CallCook(TEXT("CookFromSkeletalMesh"), {TEXT("/Game/CallTests/Imported.Imported"), TEXT("1")}),
		"error: CookFromSkeletalMesh takes 3 or 4 arguments (Mesh, Level, Out, FbxPathOverride), not 2");
	// Neither refused call touched the info, which still holds the NotImported cook.
	EXPECT_EQ(Info->SourceSkeletalMesh.Get(), NotImported);
}

namespace
{
	/** A project folder for the program, emptied first; /Game/ is its Content folder. */
	std::filesystem::path MakeProject(const char* Name)
	{
		// The project is removed first so assets saved by an earlier run cannot satisfy this run's
		// checks.
		const std::filesystem::path Project = FixtureDir() / Name;
		std::filesystem::remove_all(Project);
		std::filesystem::create_directories(Project / "Content");
		return Project;
	}

	std::string ProjectArg(const std::filesystem::path& Project)
	{
		// The path is quoted and the trailing space lets the rest of the command be appended
		// directly.
		return "--project \"" + Project.string() + "\" ";
	}

	void ExpectDumpHas(const std::filesystem::path& Project, const char* ObjectPath, const std::vector<std::string>& Lines)
	{
		// The dump runs in a new program process, so what it shows comes from the saved package on
		// disk, not from memory.
		const FProgramResult Dumped = RunCorvane(ProjectArg(Project) + "exec \"obj dump " + ObjectPath + "\"");
		ASSERT_EQ(Dumped.ExitCode, 0) << Dumped.Output;
		for (const std::string& Line : Lines)
		{
			// Matching a whole line indented by two spaces keeps "MaxLevel=1" from matching a
			// longer value such as "MaxLevel=10".
			EXPECT_TRUE(Contains(Dumped.Output, "\n  " + Line + "\n")) << Line << "\n"
																	   << Dumped.Output;
		}
	}
}

// Covers the success and failure paths of `call` for the FBX and Alembic cooks, and when the
// changed asset is saved or left alone.
TEST(SubdivCookBPFCall, CommandLineCallsEachCookAndSavesTheAssetItChanged)
{
	const std::filesystem::path Project = MakeProject("CallProject");
	const std::string Cache = WriteQuadCache(FixtureDir());
	const std::string Fbx = WriteCubeFbx(FixtureDir());
	const std::filesystem::path Saved = Project / "Content" / "Cli" / "Quad.uasset";

	// Without --create an asset that does not exist is an argument error, and nothing is written.
	const FProgramResult Missing = RunCorvane(ProjectArg(Project) + "call SubdivCookBPF.CookFromAlembic \"" + Cache + "\" 2 /Game/Cli/Quad.Quad");
	// Exit code 2 marks an argument error; the message names the argument and is followed by the
	// function's usage line.
	EXPECT_EQ(Missing.ExitCode, 2) << Missing.Output;
	EXPECT_TRUE(Contains(Missing.Output, "corvane call: argument 3 (Out): no object '/Game/Cli/Quad.Quad', in memory or in a saved package\n")) << Missing.Output;
	EXPECT_TRUE(Contains(Missing.Output, "usage: corvane call SubdivCookBPF.CookFromAlembic <AbcPath: FString> <Level: int32> <Out: USubdivInfo*>\n"))
		<< Missing.Output;
	EXPECT_FALSE(std::filesystem::exists(Saved));

	// --create makes the missing Out asset, so the same call now succeeds and the asset is
	// written.
	const FProgramResult Alembic = RunCorvane(ProjectArg(Project) + "call --create SubdivCookBPF.CookFromAlembic \"" + Cache + "\" 2 /Game/Cli/Quad.Quad");
	ASSERT_EQ(Alembic.ExitCode, 0) << Alembic.Output;
	EXPECT_TRUE(Contains(Alembic.Output, "ReturnValue=True\nsaved " + Saved.string() + "\n")) << Alembic.Output;
	ASSERT_TRUE(std::filesystem::exists(Saved));
	ExpectDumpHas(Project, "/Game/Cli/Quad.Quad", {"NumCageVertices=4", "MaxLevel=2", "AlembicStartFrame=24", "AlembicEndFrame=26", "AlembicNumSamples=3"});

	// The saved asset is loaded by its path and cooked again, from the FBX cube; the C++ name of the class works as well.
	const FProgramResult FromFbx = RunCorvane(ProjectArg(Project) + "call USubdivCookBPF.CookFromFbx \"" + Fbx + "\" 1 /Game/Cli/Quad.Quad");
	ASSERT_EQ(FromFbx.ExitCode, 0) << FromFbx.Output;
	EXPECT_TRUE(Contains(FromFbx.Output, "ReturnValue=True\nsaved " + Saved.string() + "\n")) << FromFbx.Output;
	// Cooking from FBX clears the Alembic fields the earlier cook set, so the source path is empty
	// and the sample count is 0.
	ExpectDumpHas(Project, "/Game/Cli/Quad.Quad", {"NumCageVertices=8", "MaxLevel=1", "SourceFbxPath=" + Fbx, "SourceAlembicPath=", "AlembicNumSamples=0"});

	// A cook that fails returns False; the call itself succeeded, and the unchanged asset is not saved.
	const std::string Before = ReadBytes(Saved);
	const FProgramResult Failed = RunCorvane(ProjectArg(Project) + "call SubdivCookBPF.CookFromFbx \"" + Fbx + "\" 16 /Game/Cli/Quad.Quad");
	// The call itself ran, so the exit code is 0 even though the cook returned False.
	EXPECT_EQ(Failed.ExitCode, 0) << Failed.Output;
	// The cook accepts levels up to 15, so 16 fails inside BuildAllLevels.
	EXPECT_TRUE(Contains(Failed.Output, "LogTemp: Error: Cook: BuildAllLevels failed: MaxLevel 16 is above 15")) << Failed.Output;
	EXPECT_TRUE(Contains(Failed.Output, "ReturnValue=False\n")) << Failed.Output;
	EXPECT_FALSE(Contains(Failed.Output, "saved ")) << Failed.Output;
	EXPECT_TRUE(ReadBytes(Saved) == Before) << "the saved asset changed";

	// An asset made by --create for a call that changes nothing is not written either.
	const FProgramResult Unused = RunCorvane(ProjectArg(Project) + "call --create SubdivCookBPF.CookFromFbx /nowhere/missing.fbx 1 /Game/Cli/New.New");
	EXPECT_EQ(Unused.ExitCode, 0) << Unused.Output;
	EXPECT_TRUE(Contains(Unused.Output, "ReturnValue=False\n")) << Unused.Output;
	EXPECT_FALSE(std::filesystem::exists(Project / "Content" / "Cli" / "New.uasset"));
}

// Checks that `call` loads a skeletal mesh from a package saved on disk and cooks from it.
TEST(SubdivCookBPFCall, CommandLineSkeletalCookLoadsTheMeshItIsGivenByPath)
{
	const std::filesystem::path Project = MakeProject("SkeletalProject");
	const std::string Fbx = WriteCubeFbx(FixtureDir());
	const FString FbxPath(UTF8_TO_TCHAR(Fbx.c_str()));
	{
		// The mesh is saved by this process into the project, as the editor's import would leave it.
		USkeletalMesh* Mesh = MakeCubeMesh(FbxPath, FbxPath, TEXT("/Game/Cli/Hero"), TEXT("Hero"));
		const FString Filename(UTF8_TO_TCHAR((Project / "Content" / "Cli" / "Hero.uasset").c_str()));
		std::filesystem::create_directories(Project / "Content" / "Cli");
		FSavePackageArgs SaveArgs;
		ASSERT_TRUE(UPackage::SavePackage(Mesh->GetPackage(), Mesh, *Filename, SaveArgs));
	}
	const std::filesystem::path Saved = Project / "Content" / "Cli" / "Quad.uasset";
	// The Out asset must exist first, since the skeletal calls below are made without --create.
	const FProgramResult Created = RunCorvane(ProjectArg(Project) + "call --create SubdivCookBPF.CookFromFbx \"" + Fbx + "\" 1 /Game/Cli/Quad.Quad");
	ASSERT_EQ(Created.ExitCode, 0) << Created.Output;
	const std::string Before = ReadBytes(Saved);

	// A refused cook of the mesh named by its path saves nothing.
	const FProgramResult Refused = RunCorvane(ProjectArg(Project) + "call SubdivCookBPF.CookFromSkeletalMesh /Game/Cli/Hero.Hero -1 /Game/Cli/Quad.Quad");
	EXPECT_EQ(Refused.ExitCode, 0) << Refused.Output;
	EXPECT_TRUE(Contains(Refused.Output, "LogTemp: Error: Cook: BuildAllLevels failed: ")) << Refused.Output;
	EXPECT_TRUE(Contains(Refused.Output, "ReturnValue=False\n")) << Refused.Output;
	EXPECT_FALSE(Contains(Refused.Output, "saved ")) << Refused.Output;
	EXPECT_TRUE(ReadBytes(Saved) == Before) << "the saved asset changed";

	// The mesh loaded from disk brings its render data and import path, with the override at its
	// default, so the cook goes through and the asset is saved.
	const FProgramResult Skeletal = RunCorvane(ProjectArg(Project) + "call SubdivCookBPF.CookFromSkeletalMesh /Game/Cli/Hero.Hero 1 /Game/Cli/Quad.Quad");
	EXPECT_EQ(Skeletal.ExitCode, 0) << Skeletal.Output;
	EXPECT_TRUE(Contains(Skeletal.Output, "ReturnValue=True\n")) << Skeletal.Output;
	EXPECT_TRUE(Contains(Skeletal.Output, "saved ")) << Skeletal.Output;
	// The bytes differ from the FBX-cooked asset, which proves the skeletal cook was written back.
	EXPECT_FALSE(ReadBytes(Saved) == Before) << "the cooked asset was not saved";

	const FProgramResult WrongOut = RunCorvane(ProjectArg(Project) + "call SubdivCookBPF.CookFromSkeletalMesh /Game/Cli/Hero.Hero 1 /Game/Cli/Hero.Hero");
	// Out must be a SubdivInfo; passing the mesh is an argument error with exit code 2.
	EXPECT_EQ(WrongOut.ExitCode, 2) << WrongOut.Output;
	EXPECT_TRUE(Contains(WrongOut.Output, "corvane call: argument 3 (Out): '/Game/Cli/Hero.Hero' is a SkeletalMesh, not a SubdivInfo\n")) << WrongOut.Output;
}

TEST(SubdivCookBPFCall, CommandLineTakesARelativeFilePathFromTheCurrentFolder)
{
	const std::filesystem::path Project = MakeProject("RelativeProject");
	const std::filesystem::path Work = FixtureDir() / "RelativeWork";
	std::filesystem::remove_all(Work);
	std::filesystem::create_directories(Work);
	WriteQuadCache(Work);
	// The second argument prefixes the command with a cd into Work, so "quad.abc" is relative to
	// that folder.
	const FProgramResult Cooked =
		RunCorvane(ProjectArg(Project) + "call --create SubdivCookBPF.CookFromAlembic quad.abc 1 /Game/Cli/Quad.Quad", "cd \"" + Work.string() + "\" &&");
	ASSERT_EQ(Cooked.ExitCode, 0) << Cooked.Output;
	EXPECT_TRUE(Contains(Cooked.Output, "ReturnValue=True\n")) << Cooked.Output;
	// The cook stores the relative path resolved against the current folder into a full path.
	ExpectDumpHas(Project, "/Game/Cli/Quad.Quad", {"SourceAlembicPath=" + (Work / "quad.abc").string(), "MaxLevel=1"});
}

// Each case must exit with code 2, print its reason, never reach the function (no ReturnValue
// line), and leave the saved asset's bytes unchanged.
TEST(SubdivCookBPFCall, CommandLineRefusesAWrongCallWithTheReasonAndChangesNothing)
{
	const std::filesystem::path Project = MakeProject("RefusalProject");
	const std::string Fbx = WriteCubeFbx(FixtureDir());
	const std::filesystem::path Saved = Project / "Content" / "Cli" / "Quad.uasset";
	const FProgramResult Created = RunCorvane(ProjectArg(Project) + "call --create SubdivCookBPF.CookFromFbx \"" + Fbx + "\" 1 /Game/Cli/Quad.Quad");
	ASSERT_EQ(Created.ExitCode, 0) << Created.Output;
	const std::string Before = ReadBytes(Saved);
	ASSERT_FALSE(Before.empty());

	struct FCase
	{
		const char* Name;
		std::string Args;
		const char* Error;
	};
	// Ends with a space so each case can append its remaining arguments.
	const std::string Cook = "call SubdivCookBPF.CookFromFbx \"" + Fbx + "\" ";
	const FCase Cases[] = {
		{"too few", Cook + "1", "corvane call: CookFromFbx takes 3 arguments (FbxPath, Level, Out), not 2\n"},
		{"too many", Cook + "1 /Game/Cli/Quad.Quad extra", "corvane call: CookFromFbx takes 3 arguments (FbxPath, Level, Out), not 4\n"},
		{"level not a number", Cook + "two /Game/Cli/Quad.Quad", "corvane call: argument 2 (Level): 'two' is not a whole number\n"},
		{"level out of range", Cook + "4294967297 /Game/Cli/Quad.Quad", "corvane call: argument 2 (Level): '4294967297' is out of range for int32\n"},
		{"asset that is not one", Cook + "1 /Game/Cli/Nothing.Nothing",
			"corvane call: argument 3 (Out): no object '/Game/Cli/Nothing.Nothing', in memory or in a saved package\n"},
		{"mesh of the wrong class", "call SubdivCookBPF.CookFromSkeletalMesh /Game/Cli/Quad.Quad 1 /Game/Cli/Quad.Quad",
			"corvane call: argument 1 (Mesh): '/Game/Cli/Quad.Quad' is a SubdivInfo, not a SkeletalMesh\n"},
		{"skeletal, too many", "call SubdivCookBPF.CookFromSkeletalMesh None 1 /Game/Cli/Quad.Quad a b",
			"corvane call: CookFromSkeletalMesh takes 3 or 4 arguments (Mesh, Level, Out, FbxPathOverride), not 5\n"},
		{"unknown function", "call SubdivCookBPF.CookFrom",
			"corvane call: SubdivCookBPF has no reflected function CookFrom (it has: CookFromAlembic, CookFromFbx, CookFromSkeletalMesh)\n"},
		{"unknown class", "call SubdivCooker.CookFromFbx", "corvane call: no reflected class named SubdivCooker\n"},
		{"no class", "call CookFromFbx", "corvane call: 'CookFromFbx' is not <Class>.<Function>\n"},
		{"nothing to call", "call", "usage: corvane [--project DIR] call [--create] <Class>.<Function> [ARGUMENT ...]\n"},
		{"an option call does not take", "call --force " + Cook.substr(5) + "1 /Game/Cli/Quad.Quad",
			"corvane call: unexpected argument '--force'\nusage: corvane [--project DIR] call [--create] <Class>.<Function> [ARGUMENT ...]\n"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const FProgramResult Refused = RunCorvane(ProjectArg(Project) + Case.Args);
		EXPECT_EQ(Refused.ExitCode, 2) << Refused.Output;
		EXPECT_TRUE(Contains(Refused.Output, Case.Error)) << Refused.Output;
		EXPECT_FALSE(Contains(Refused.Output, "ReturnValue=")) << Refused.Output;
		EXPECT_TRUE(ReadBytes(Saved) == Before) << "the saved asset changed";
	}
}

TEST(SubdivCookBPFCall, CommandLineDumpOfTheClassListsTheCookFunctions)
{
	// No --project is given, because the class comes from the program's own script package and no
	// assets are needed.
	const FProgramResult Dumped = RunCorvane("exec \"obj dump /Script/CorvaneEditor.SubdivCookBPF\"");
	ASSERT_EQ(Dumped.ExitCode, 0) << Dumped.Output;
	const char* Expected[] = {
		"*** Property dump for object 'Class /Script/CorvaneEditor.SubdivCookBPF' ***\n=== SubdivCookBPF functions ===\n",
		"\n  static bool CookFromAlembic(const FString& AbcPath, int32 Level, USubdivInfo* Out)\n"
		"    FunctionFlags=Final|Native|Static|Public|BlueprintCallable\n    Category=Zephrel\n",
		"\n  static bool CookFromFbx(const FString& FbxPath, int32 Level, USubdivInfo* Out)\n"
		"    FunctionFlags=Final|Native|Static|Public|BlueprintCallable\n    Category=Zephrel\n",
		"\n  static bool CookFromSkeletalMesh(USkeletalMesh* Mesh, int32 Level, USubdivInfo* Out, const FString& FbxPathOverride = \"\")\n"
		"    FunctionFlags=Final|Native|Static|Public|BlueprintCallable\n    Category=Zephrel\n    CPP_Default_FbxPathOverride=\n",
		"\n    ToolTip=Reads FBX (bind pose), builds stencils via OpenSubdiv, fills Out. Returns false on failure.\n",
	};
	// Each part is searched for separately, so the order of entries in the dump is not checked,
	// only their text.
	for (const char* Part : Expected)
	{
		EXPECT_TRUE(Contains(Dumped.Output, Part)) << Part << "\n"
												   << Dumped.Output;
	}
}
