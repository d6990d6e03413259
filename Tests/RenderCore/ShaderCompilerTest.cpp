/*
 * Tests shader source path mapping, FShaderCompilerEnvironment defines and flags, feature-level
 * support per shader platform, and compilation of global shaders into the FGlobalShaderMap of a
 * feature level. Virtual shader paths resolve through AllShaderSourceDirectoryMappings. The test
 * that resets it calls MapHostTestShaderDirectory afterwards to put back the host test mapping.
 * Compiler results are checked through reflection data and through LogShaderCompilers entries,
 * which CountEntries counts.
 */
#include "GpuShaderTestFixture.h"
#include "RenderingThread.h"
#include "ShaderCore.h"
#include "Tests/ShaderTestControl.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{
	int32 CountEntries(const FLogCapture& Capture, ELogVerbosity::Type Verbosity, const TCHAR* Category, const FString& Text)
	{
		int32 Count = 0;
		for (const FLogCapture::FEntry& Entry : Capture.GetEntries())
		{
			// Each entry that matches the verbosity, the category and a case-sensitive substring
			// adds its bool as 1, so a message logged twice counts 2.
			Count += Entry.Verbosity == Verbosity && Entry.Category == FName(Category) && Entry.Message.Contains(Text, ESearchCase::CaseSensitive);
		}
		return Count;
	}

	TEST(ShaderSourceDirectoryMapping, EngineDirectoryShipsComputeShaderUtils)
	{
		FString RealPath;
		// Resolves through the /Engine mapping, then checks that the file really exists on disk.
		ASSERT_TRUE(ResolveVirtualShaderPath(TEXT("/Engine/Private/ComputeShaderUtils.ush"), RealPath));
		EXPECT_TRUE(FPaths::FileExists(RealPath)) << ToUTF8(RealPath);
		EXPECT_TRUE(AllShaderSourceDirectoryMappings().Contains(TEXT("/Engine")));
	}

	TEST(ShaderSourceDirectoryMapping, DuplicateVirtualDirectoryIsRefusedWithAnEnsure)
	{
		// Makes sure the mapping exists before trying to add it a second time.
		MapHostTestShaderDirectory();
		const FString Before = AllShaderSourceDirectoryMappings().FindRef(HostTestShaderDirectory);
		const int32 EnsuresBefore = FDebug::GetEnsureFailureCount();
		// Mapping an already mapped directory raises one ensure and keeps the first real path.
		AddShaderSourceDirectoryMapping(HostTestShaderDirectory, TEXT("/somewhere/else"));
		EXPECT_EQ(FDebug::GetEnsureFailureCount(), EnsuresBefore + 1);
		EXPECT_EQ(AllShaderSourceDirectoryMappings().FindRef(HostTestShaderDirectory), Before);
	}

	TEST(ShaderSourceDirectoryMapping, VirtualPathsResolveThroughTheLongestMappedDirectory)
	{
		// Starts from the /Engine mapping alone, so no other mapping can catch these paths.
		ResetAllShaderSourceDirectoryMappings();
		AddShaderSourceDirectoryMapping(TEXT("/Plugin/Outer"), TEXT("/data/outer"));
		AddShaderSourceDirectoryMapping(TEXT("/Plugin/Outer/Inner"), TEXT("/data/inner"));
		struct FCase
		{
			const TCHAR* VirtualPath;
			bool bResolves;
			const TCHAR* Expected;
		};
		// The inner path resolves through /Plugin/Outer/Inner even though /Plugin/Outer also
		// prefixes it: the longer mapping wins, and the rest of the path is appended to its real
		// directory.
		const FCase Cases[] = {
			{TEXT("/Plugin/Outer/Private/A.usf"), true, TEXT("/data/outer/Private/A.usf")},
			{TEXT("/Plugin/Outer/Inner/B.ush"), true, TEXT("/data/inner/B.ush")},
			// A mapped name must end at a '/', not merely prefix the path.
			{TEXT("/Plugin/OuterMost/C.usf"), false, TEXT("")},
			{TEXT("/Plugin/Unknown/D.usf"), false, TEXT("")},
		};
		for (const FCase& Case : Cases)
		{
			SCOPED_TRACE(ToUTF8(Case.VirtualPath));
			FString RealPath;
			EXPECT_EQ(ResolveVirtualShaderPath(Case.VirtualPath, RealPath), Case.bResolves);
			if (Case.bResolves)
			{
				EXPECT_EQ(RealPath, FString(Case.Expected));
			}
		}
		// A reset keeps only the /Engine mapping; the host mapping is restored afterwards for the
		// tests that follow.
		ResetAllShaderSourceDirectoryMappings();
		EXPECT_EQ(AllShaderSourceDirectoryMappings().Num(), 1);
		EXPECT_TRUE(AllShaderSourceDirectoryMappings().Contains(TEXT("/Engine")));
		MapHostTestShaderDirectory();
	}

	TEST(ShaderCompilerEnvironment, DefinesAreReplacedAndFormattedAsTheEngineDoes)
	{
		FShaderCompilerEnvironment Environment;
		Environment.SetDefine(TEXT("GROUP_SIZE"), 64);
		Environment.SetDefine(TEXT("USE_FAST_PATH"), true);
		Environment.SetDefine(TEXT("COUNT"), uint32(7));
		Environment.SetDefine(TEXT("MODE"), TEXT("Fast"));
		// A second SetDefine on GROUP_SIZE replaces its value, so four names remain and GROUP_SIZE
		// holds "-3".
		Environment.SetDefine(TEXT("GROUP_SIZE"), -3);
		ASSERT_EQ(Environment.GetDefinitions().Num(), 4);
		EXPECT_EQ(*Environment.FindDefine(TEXT("GROUP_SIZE")), FString(TEXT("-3")));
		// true is stored as "1", and integers as decimal text.
		EXPECT_EQ(*Environment.FindDefine(TEXT("USE_FAST_PATH")), FString(TEXT("1")));
		EXPECT_EQ(*Environment.FindDefine(TEXT("COUNT")), FString(TEXT("7")));
		EXPECT_EQ(*Environment.FindDefine(TEXT("MODE")), FString(TEXT("Fast")));
		// Lookups are case-sensitive, so the lowercase name finds nothing.
		EXPECT_EQ(Environment.FindDefine(TEXT("group_size")), nullptr);
	}

	TEST(ShaderCompilerEnvironment, CompilerFlagsAreRecorded)
	{
		static_assert(CFLAG_AllowTypedUAVLoads == 23, "the engine's flag numbering");
		FShaderCompilerEnvironment Environment;
		// A new environment starts without this flag.
		EXPECT_FALSE(Environment.CompilerFlags.Contains(CFLAG_AllowTypedUAVLoads));
		Environment.CompilerFlags.Add(CFLAG_AllowTypedUAVLoads);
		Environment.CompilerFlags.Add(CFLAG_Debug);
		EXPECT_TRUE(Environment.CompilerFlags.Contains(CFLAG_AllowTypedUAVLoads));
		EXPECT_TRUE(Environment.CompilerFlags.Contains(CFLAG_Debug));
		EXPECT_FALSE(Environment.CompilerFlags.Contains(CFLAG_Wave32));
		// Removing one flag leaves the other flags in place.
		Environment.CompilerFlags.Remove(CFLAG_Debug);
		EXPECT_FALSE(Environment.CompilerFlags.Contains(CFLAG_Debug));
	}

	TEST(ShaderPlatform, FeatureLevelSupportFollowsThePlatform)
	{
		// SP_VULKAN_SM5 supports SM5 and ES3_1 but not SM6, and neither ES3.1 platform reaches
		// SM5.
		EXPECT_TRUE(IsFeatureLevelSupported(SP_VULKAN_SM5, ERHIFeatureLevel::SM5));
		EXPECT_TRUE(IsFeatureLevelSupported(SP_VULKAN_SM5, ERHIFeatureLevel::ES3_1));
		EXPECT_FALSE(IsFeatureLevelSupported(SP_VULKAN_SM5, ERHIFeatureLevel::SM6));
		EXPECT_FALSE(IsFeatureLevelSupported(SP_VULKAN_ES3_1_ANDROID, ERHIFeatureLevel::SM5));
		EXPECT_FALSE(IsFeatureLevelSupported(SP_VULKAN_PCES3_1, ERHIFeatureLevel::SM5));
		// The shader platform chosen for a feature level reports that same level as its maximum.
		EXPECT_EQ(GetMaxSupportedFeatureLevel(GetFeatureLevelShaderPlatform(ERHIFeatureLevel::ES3_1)), ERHIFeatureLevel::ES3_1);
		EXPECT_EQ(GetMaxSupportedFeatureLevel(GetFeatureLevelShaderPlatform(ERHIFeatureLevel::SM5)), ERHIFeatureLevel::SM5);
	}

	class ShaderCompilerTest : public FGpuShaderTest
	{
	};

	TEST_F(ShaderCompilerTest, CompileErrorNamesTheVirtualFileAndTheShaderStaysAbsent)
	{
		FLogCapture Capture;
		FGlobalShaderMap* ShaderMap = GetGlobalShaderMap(ERHIFeatureLevel::SM5);
		// Asking for the map compiles its types; the broken type fails and is left out of the map.
		EXPECT_FALSE(ShaderMap->HasShader(&FHostTestBrokenCS::GetStaticType()));
		TShaderMapRef<FHostTestBrokenCS> Broken(ShaderMap);
		EXPECT_TRUE(Broken.IsNull());
		// The error names the virtual path with the line after a colon, and it is logged once.
		EXPECT_EQ(CountEntries(Capture, ELogVerbosity::Error, TEXT("LogShaderCompilers"), TEXT("/Plugin/HostTest/Private/Broken.usf:7")), 1)
			<< ToUTF8(Capture.Messages(ELogVerbosity::Error));
		EXPECT_EQ(CountEntries(Capture, ELogVerbosity::Error, TEXT("LogShaderCompilers"), TEXT("UndeclaredValue")), 1);
		// The other types of the same map are unaffected.
		EXPECT_TRUE(TShaderMapRef<FHostTestScaleGatherCS>(ShaderMap).IsValid());
	}

	TEST_F(ShaderCompilerTest, ReflectionGivesKindsFormatsAndStd140Offsets)
	{
		TShaderMapRef<FHostTestScaleGatherCS> Shader(GetGlobalShaderMap(ERHIFeatureLevel::SM5));
		ASSERT_TRUE(Shader.IsValid());
		const FShaderReflection& Reflection = Shader->GetReflection();
		EXPECT_EQ(Reflection.EntryPoint, FString(TEXT("MainCS")));
		struct FExpectedResource
		{
			const TCHAR* Name;
			ERHIBindingKind Kind;
			EPixelFormat Format;
		};
		const FExpectedResource ExpectedResources[] = {
			{TEXT("Input"), ERHIBindingKind::TypedSRV, PF_R32_FLOAT},
			{TEXT("Indices"), ERHIBindingKind::TypedSRV, PF_R32_SINT},
			{TEXT("Weights"), ERHIBindingKind::StorageSRV, PF_Unknown},
			{TEXT("Output"), ERHIBindingKind::TypedUAV, PF_R32_FLOAT},
			{TEXT("ShiftedIndices"), ERHIBindingKind::StorageUAV, PF_Unknown},
		};
		// The count must match as well, so an unexpected extra resource fails the test.
		EXPECT_EQ(Reflection.Resources.Num(), int32(UE_ARRAY_COUNT(ExpectedResources)));
		for (const FExpectedResource& Expected : ExpectedResources)
		{
			SCOPED_TRACE(ToUTF8(Expected.Name));
			const FShaderResourceReflection* Resource = Reflection.FindResource(Expected.Name);
			ASSERT_NE(Resource, nullptr);
			EXPECT_EQ(Resource->Kind, Expected.Kind);
			EXPECT_EQ(Resource->Format, Expected.Format);
		}
		// A float3 after a float and an int starts a new 16-byte row; the uint packs after it.
		ASSERT_TRUE(Reflection.bHasGlobalUniformBuffer);
		// Scale takes bytes 0 to 4 and IndexOffset bytes 4 to 8. Bias needs 12 bytes and would
		// cross the 16-byte row at 8 + 12 = 20, so it starts at 16 and ends at 28. NumElements
		// fits in bytes 28 to 32, for 32 bytes in all.
		const struct
		{
			const TCHAR* Name;
			uint32 Offset;
			uint32 NumBytes;
		} ExpectedMembers[] = {{TEXT("Scale"), 0, 4}, {TEXT("IndexOffset"), 4, 4}, {TEXT("Bias"), 16, 12}, {TEXT("NumElements"), 28, 4}};
		for (const auto& Expected : ExpectedMembers)
		{
			SCOPED_TRACE(ToUTF8(Expected.Name));
			const FShaderUniformMemberReflection* Member = Reflection.FindGlobalUniformMember(Expected.Name);
			ASSERT_NE(Member, nullptr);
			EXPECT_EQ(Member->Offset, Expected.Offset);
			EXPECT_EQ(Member->NumBytes, Expected.NumBytes);
		}
		EXPECT_EQ(Reflection.GlobalUniformSize, 32u);
		// Every binding is distinct, so none is left on the default binding 0 twice.
		const TArray<FRHIShaderBinding> Bindings = Reflection.MakeRHIBindings();
		for (int32 Index = 0; Index < Bindings.Num(); ++Index)
		{
			// Compares each pair once, checking every binding only against the ones before it.
			for (int32 Other = 0; Other < Index; ++Other)
			{
				EXPECT_FALSE(Bindings[Index].Set == Bindings[Other].Set && Bindings[Index].Binding == Bindings[Other].Binding);
			}
		}
	}

	TEST_F(ShaderCompilerTest, EachTypeCompilesOnceWhenGameAndRenderThreadsAsk)
	{
		FLogCapture Capture;
		StartRenderingThread();
		// Atomic because the render thread writes it and the game thread reads it.
		std::atomic<FGlobalShaderMap*> FromRenderThread{nullptr};
		ENQUEUE_RENDER_COMMAND(GetShaderMap)([&FromRenderThread](FRHICommandListImmediate&) {
			FromRenderThread = GetGlobalShaderMap(ERHIFeatureLevel::SM5);
		});
		// Requested from the game thread while the render command may be asking for the same map.
		FGlobalShaderMap* FromGameThread = GetGlobalShaderMap(ERHIFeatureLevel::SM5);
		FlushRenderingCommands();
		StopRenderingThread();
		EXPECT_EQ(FromRenderThread.load(), FromGameThread);
		EXPECT_TRUE(FromGameThread->HasShader(&FHostTestScaleGatherCS::GetStaticType()));
		// A further request after both threads must not compile again. The trailing space in the
		// searched text keeps longer type names that begin the same way from being counted.
		GetGlobalShaderMap(ERHIFeatureLevel::SM5);
		EXPECT_EQ(CountEntries(Capture, ELogVerbosity::Log, TEXT("LogShaderCompilers"), TEXT("Compiled FHostTestScaleGatherCS ")), 1)
			<< ToUTF8(Capture.Messages(ELogVerbosity::Log));
		EXPECT_EQ(CountEntries(Capture, ELogVerbosity::Error, TEXT("LogShaderCompilers"), TEXT("Broken.usf")), 1);
	}

	TEST_F(ShaderCompilerTest, SM5OnlyShaderIsAbsentBelowSM5)
	{
		{
			// Lowers the maximum feature level to ES3_1 until the end of this block.
			FScopedMaxFeatureLevel Lowered(ERHIFeatureLevel::ES3_1);
			FGlobalShaderMap* ShaderMap = GetGlobalShaderMap(GMaxRHIFeatureLevel);
			EXPECT_FALSE(IsFeatureLevelSupported(ShaderMap->GetShaderPlatform(), ERHIFeatureLevel::SM5));
			EXPECT_TRUE(TShaderMapRef<FHostTestSM5FillCS>(ShaderMap).IsNull());
			// A shader that compiles at any level is still present in the same map.
			EXPECT_TRUE(TShaderMapRef<FHostTestAnyLevelFillCS>(ShaderMap).IsValid());
			// Asking for SM5 from a device that cannot run it gives the device's own map.
			EXPECT_EQ(GetGlobalShaderMap(ERHIFeatureLevel::SM5), ShaderMap);
		}
		// The lowering has ended, so the SM5 map holds the SM5-only shader.
		FGlobalShaderMap* ShaderMap = GetGlobalShaderMap(ERHIFeatureLevel::SM5);
		EXPECT_TRUE(TShaderMapRef<FHostTestSM5FillCS>(ShaderMap).IsValid());
	}

	TEST_F(ShaderCompilerTest, MissingIncludeIsAnErrorNamingBothFiles)
	{
		// Built on the stack for this test only, over a source whose include does not exist; it
		// borrows the constructor and metadata of FHostTestAnyLevelFillCS.
		FGlobalShaderType Type(TEXT("FHostTestMissingIncludeCS"), TEXT("/Plugin/HostTest/Private/MissingInclude.usf"), TEXT("MainCS"), SF_Compute, 1,
			&FHostTestAnyLevelFillCS::ConstructCompiledInstance, &FGlobalShader::ShouldCompilePermutation, &FGlobalShader::ModifyCompilationEnvironment,
			&FHostTestAnyLevelFillCS::GetRootParametersMetadata);
		FLogCapture Capture;
		EXPECT_FALSE(GetGlobalShaderMap(ERHIFeatureLevel::SM5)->HasShader(&Type));
		const FString Errors = Capture.Messages(ELogVerbosity::Error);
		EXPECT_EQ(CountEntries(Capture, ELogVerbosity::Error, TEXT("LogShaderCompilers"), TEXT("/Plugin/HostTest/Private/MissingInclude.usf:2")), 1) << ToUTF8(Errors);
		EXPECT_TRUE(Errors.Contains(TEXT("/Plugin/HostTest/Private/NotThere.ush"), ESearchCase::CaseSensitive)) << ToUTF8(Errors);
	}

	TEST_F(ShaderCompilerTest, UnregisteredTypeLeavesEveryShaderMap)
	{
		// Constructing the type registers it, so the map requested next compiles it.
		FGlobalShaderType* Type = new FGlobalShaderType(TEXT("FHostTestTransientCS"), TEXT("/Plugin/HostTest/Private/FillValue.usf"), TEXT("MainCS"),
			SF_Compute, 1, &FHostTestAnyLevelFillCS::ConstructCompiledInstance, &FGlobalShader::ShouldCompilePermutation,
			&FGlobalShader::ModifyCompilationEnvironment, &FHostTestAnyLevelFillCS::GetRootParametersMetadata);
		FGlobalShaderMap* ShaderMap = GetGlobalShaderMap(ERHIFeatureLevel::SM5);
		ASSERT_TRUE(ShaderMap->HasShader(Type));
		EXPECT_EQ(FShaderType::GetShaderTypeByName(TEXT("FHostTestTransientCS")), Type);
		// Deleting the type unregisters its name and removes its entry from the map that was
		// already built.
		delete Type;
		EXPECT_EQ(FShaderType::GetShaderTypeByName(TEXT("FHostTestTransientCS")), nullptr);
		EXPECT_FALSE(ShaderMap->HasShader(Type));
	}
} // namespace
