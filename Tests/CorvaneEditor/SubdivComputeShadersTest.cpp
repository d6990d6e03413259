/*
 * Tests the ten subdivision compute kernels in two layers. The tests without a GPU check each
 * kernel's registration against the tables below: source file, entry point, platforms, compile
 * environment and the parameter members callers bind. The GPU tests upload buffers, dispatch
 * kernels through the test support helpers and read results back. They check stencil evaluation
 * level by level against reference positions, gathering through index maps, bounds at a partial
 * thread group, skipping out-of-range table entries, and dispatches with more than 65535 groups.
 */
#include "SubdivComputeShaders.h"

#include "CoreMinimal.h"
#include "ShaderCore.h"
#include "SubdivGpuEvalTestSupport.h"
#include "SubdivGpuTestSupport.h"
#include "Cook/SubdivStencilCook.h"
#include "SubdivTestShapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace
{
	/** A kernel class as it must be registered. */
	struct FKernelRegistration
	{
		const TCHAR* ClassName;
		const TCHAR* SourceFile;
		const TCHAR* EntryPoint;
		/** Compiled with the engine's compiler flag 23 (typed UAV loads). */
		bool bTypedUAVLoads;
	};

	// Ten kernels. Several share one source file with different entry points, and all but the
	// first two have bTypedUAVLoads set, eight in all.
	const FKernelRegistration KernelRegistrations[] = {
		{TEXT("FEvalStencilCS"), TEXT("/Plugin/Corvane/Private/EvalStencil.usf"), TEXT("EvalStencilCS"), false},
		{TEXT("FSubdivGatherCageCS"), TEXT("/Plugin/Corvane/Private/GatherCage.usf"), TEXT("CS_GatherCage"), false},
		{TEXT("FSubdivClearNormalsCS"), TEXT("/Plugin/Corvane/Private/SubdivNormals.usf"), TEXT("CS_ClearNormals"), true},
		{TEXT("FSubdivAccumFaceCS"), TEXT("/Plugin/Corvane/Private/SubdivNormals.usf"), TEXT("CS_AccumFace"), true},
		{TEXT("FSubdivFinalizeNormalsCS"), TEXT("/Plugin/Corvane/Private/SubdivNormals.usf"), TEXT("CS_Finalize"), true},
		{TEXT("FSubdivFinalizeTangentsCS"), TEXT("/Plugin/Corvane/Private/SubdivNormals.usf"), TEXT("CS_FinalizeTangents"), true},
		{TEXT("FSubdivGatherUnweldedCS"), TEXT("/Plugin/Corvane/Private/GatherUnwelded.usf"), TEXT("CS_GatherUnwelded"), true},
		{TEXT("FSubdivClearUvTangentCS"), TEXT("/Plugin/Corvane/Private/UvTangent.usf"), TEXT("CS_ClearUvTangent"), true},
		{TEXT("FSubdivAccumUvTangentCS"), TEXT("/Plugin/Corvane/Private/UvTangent.usf"), TEXT("CS_AccumUvTangent"), true},
		{TEXT("FSubdivFinalizeUvTangentCS"), TEXT("/Plugin/Corvane/Private/UvTangent.usf"), TEXT("CS_FinalizeUvTangent"), true},
	};

	std::string Utf8(const TCHAR* Text)
	{
		// Comparing std::string makes gtest compare and print the characters. EXPECT_EQ on two
		// TCHAR pointers would compare addresses.
		return TCHAR_TO_UTF8(Text);
	}

	/** A member of a parameter struct as the callers bind it. */
	struct FExpectedMember
	{
		const TCHAR* Name;
		const TCHAR* ShaderType;
		EUniformBufferBaseType BaseType;
	};

	struct FExpectedParameters
	{
		const TCHAR* ClassName;
		TArray<FExpectedMember> Members;
	};

	// Members are listed in declaration order, and the test checks them index by index, so
	// reordering a struct's members fails it. The lambdas fix the base type for each kind: counts
	// in FEvalStencilCS and FSubdivGatherCageCS are int, and all the others are uint.
	TArray<FExpectedParameters> MakeExpectedParameters()
	{
		const auto Srv = [](const TCHAR* Name, const TCHAR* Type) { return FExpectedMember{Name, Type, UBMT_SRV}; };
		const auto Uav = [](const TCHAR* Name, const TCHAR* Type) { return FExpectedMember{Name, Type, UBMT_UAV}; };
		const auto Int = [](const TCHAR* Name) { return FExpectedMember{Name, TEXT("int"), UBMT_INT32}; };
		const auto Uint = [](const TCHAR* Name) { return FExpectedMember{Name, TEXT("uint"), UBMT_UINT32}; };
		return {
			{TEXT("FEvalStencilCS"),
				{Srv(TEXT("CagePos"), TEXT("Buffer<float>")), Srv(TEXT("Counts"), TEXT("Buffer<int>")),
					Srv(TEXT("Offsets"), TEXT("Buffer<int>")), Srv(TEXT("Indices"), TEXT("Buffer<int>")), Srv(TEXT("Weights"), TEXT("Buffer<float>")),
					Uav(TEXT("OutPos"), TEXT("RWBuffer<float>")), Int(TEXT("NumOutVerts"))}},
			{TEXT("FSubdivGatherCageCS"),
				{Srv(TEXT("CachedPositions"), TEXT("Buffer<float>")), Srv(TEXT("CtrlToRender"), TEXT("Buffer<int>")),
					Uav(TEXT("CagePos"), TEXT("RWBuffer<float>")), Int(TEXT("NumCageVerts"))}},
			{TEXT("FSubdivClearNormalsCS"), {Uav(TEXT("NormalAccumU"), TEXT("RWStructuredBuffer<uint>")), Uint(TEXT("NumVerts"))}},
			{TEXT("FSubdivAccumFaceCS"),
				{Srv(TEXT("Positions"), TEXT("Buffer<float>")), Srv(TEXT("Index32"), TEXT("Buffer<uint>")),
					Uav(TEXT("NormalAccumU"), TEXT("RWStructuredBuffer<uint>")), Uint(TEXT("NumVerts")), Uint(TEXT("NumTriangles"))}},
			{TEXT("FSubdivFinalizeNormalsCS"),
				{Uav(TEXT("NormalAccumU"), TEXT("RWStructuredBuffer<uint>")),
					Uav(TEXT("OutNormals"), TEXT("RWStructuredBuffer<FVector3f>")), Uint(TEXT("NumVerts")), Uint(TEXT("FlipNormals"))}},
			{TEXT("FSubdivFinalizeTangentsCS"),
				{Uav(TEXT("NormalAccumU"), TEXT("RWStructuredBuffer<uint>")),
					Uav(TEXT("OutTangents"), TEXT("RWBuffer<uint>")), Uint(TEXT("NumVerts"))}},
			{TEXT("FSubdivGatherUnweldedCS"),
				{Srv(TEXT("WeldedPos"), TEXT("Buffer<float>")), Srv(TEXT("WeldedNormal"), TEXT("StructuredBuffer<FVector3f>")),
					Srv(TEXT("RenderVertToPoint"), TEXT("Buffer<int>")), Uav(TEXT("RenderPos"), TEXT("RWBuffer<float>")),
					Uav(TEXT("RenderNormal"), TEXT("RWStructuredBuffer<FVector3f>")), Uint(TEXT("NumRenderVerts"))}},
			{TEXT("FSubdivClearUvTangentCS"),
				{Uav(TEXT("TangentAccumU"), TEXT("RWStructuredBuffer<uint>")),
					Uav(TEXT("TangentAccumV"), TEXT("RWStructuredBuffer<uint>")), Uint(TEXT("NumRenderVerts"))}},
			{TEXT("FSubdivAccumUvTangentCS"),
				{Srv(TEXT("RenderPos"), TEXT("Buffer<float>")), Srv(TEXT("RenderUV"), TEXT("Buffer<float2>")),
					Srv(TEXT("RenderIndex32"), TEXT("Buffer<uint>")), Uav(TEXT("TangentAccumU"), TEXT("RWStructuredBuffer<uint>")),
					Uav(TEXT("TangentAccumV"), TEXT("RWStructuredBuffer<uint>")), Uint(TEXT("NumRenderVerts")), Uint(TEXT("NumRenderTriangles"))}},
			{TEXT("FSubdivFinalizeUvTangentCS"),
				{Srv(TEXT("RenderNormal"), TEXT("StructuredBuffer<FVector3f>")),
					Uav(TEXT("TangentAccumU"), TEXT("RWStructuredBuffer<uint>")), Uav(TEXT("TangentAccumV"), TEXT("RWStructuredBuffer<uint>")),
					Uav(TEXT("OutTangentX"), TEXT("RWBuffer<uint>")), Uav(TEXT("OutTangentZ"), TEXT("RWBuffer<uint>")), Uint(TEXT("NumRenderVerts"))}},
		};
	}

	TEST(SubdivComputeShaders, TenKernelsAreRegisteredWithTheirSourcesAndEntryPoints)
	{
		for (const FKernelRegistration& Kernel : KernelRegistrations)
		{
			SCOPED_TRACE(Utf8(Kernel.ClassName));
			// A kernel that is not registered gives null, and the ASSERT then ends the whole test
			// at that kernel.
			const FShaderType* Type = FShaderType::GetShaderTypeByName(Kernel.ClassName);
			ASSERT_NE(Type, nullptr);
			EXPECT_EQ(Utf8(Type->GetShaderFilename()), Utf8(Kernel.SourceFile));
			EXPECT_EQ(Utf8(Type->GetFunctionName()), Utf8(Kernel.EntryPoint));
			EXPECT_EQ(Type->GetFrequency(), SF_Compute);
			EXPECT_EQ(Type->GetPermutationCount(), 1);
		}
	}

	TEST(SubdivComputeShaders, KernelsCompileOnlyForSM5AndHigher)
	{
		const struct
		{
			EShaderPlatform Platform;
			bool bCompiles;
		} Platforms[] = {{SP_VULKAN_ES3_1_ANDROID, false}, {SP_VULKAN_PCES3_1, false}, {SP_VULKAN_SM5, true}, {SP_VULKAN_SM6, true}};
		for (const FKernelRegistration& Kernel : KernelRegistrations)
		{
			const FShaderType* Type = FShaderType::GetShaderTypeByName(Kernel.ClassName);
			ASSERT_NE(Type, nullptr) << Utf8(Kernel.ClassName);
			for (const auto& Case : Platforms)
			{
				const FGlobalShaderPermutationParameters Parameters(Type->GetFName(), Case.Platform);
				EXPECT_EQ(Type->ShouldCompilePermutation(Parameters), Case.bCompiles)
					<< Utf8(Kernel.ClassName) << " on " << Utf8(GetShaderPlatformName(Case.Platform));
			}
		}
	}

	TEST(SubdivComputeShaders, EnvironmentSetsGroupSizeAndFlag23ExactlyOnTheEightKernels)
	{
		int32 NumWithFlag = 0;
		for (const FKernelRegistration& Kernel : KernelRegistrations)
		{
			SCOPED_TRACE(Utf8(Kernel.ClassName));
			const FShaderType* Type = FShaderType::GetShaderTypeByName(Kernel.ClassName);
			ASSERT_NE(Type, nullptr);
			FShaderCompilerEnvironment Environment;
			// The environment is taken for SM5, a platform every kernel compiles for, so the
			// defines and flags are the ones real builds use.
			Type->ModifyCompilationEnvironment(FGlobalShaderPermutationParameters(Type->GetFName(), SP_VULKAN_SM5), Environment);
			const FString* GroupSize = Environment.FindDefine(TEXT("THREADGROUP_SIZEX"));
			ASSERT_NE(GroupSize, nullptr);
			// Every kernel runs 64 threads per group along X. The partial-group test below relies
			// on this size.
			EXPECT_EQ(Utf8(**GroupSize), "64");
			EXPECT_EQ(Environment.CompilerFlags.Contains(23), Kernel.bTypedUAVLoads);
			// No other flag: bit 23 is all the eight add and the two add none.
			EXPECT_EQ(Environment.CompilerFlags.GetData(), Kernel.bTypedUAVLoads ? uint64(1) << 23 : uint64(0));
			NumWithFlag += Kernel.bTypedUAVLoads ? 1 : 0;
		}
		// The total pins the split at eight kernels with the flag and two without.
		EXPECT_EQ(NumWithFlag, 8);
	}

	TEST(SubdivComputeShaders, ParameterStructsDeclareTheMembersCallersBind)
	{
		for (const FExpectedParameters& Expected : MakeExpectedParameters())
		{
			SCOPED_TRACE(Utf8(Expected.ClassName));
			const FShaderType* Type = FShaderType::GetShaderTypeByName(Expected.ClassName);
			ASSERT_NE(Type, nullptr);
			const FShaderParametersMetadata* Metadata = Type->GetRootParametersMetadata();
			ASSERT_NE(Metadata, nullptr);
			const TArray<FShaderParametersMetadata::FMember>& Members = Metadata->GetMembers();
			// Counts are asserted to match first, so the loop below never indexes past either
			// list.
			ASSERT_EQ(Members.Num(), Expected.Members.Num());
			for (int32 Index = 0; Index < Members.Num(); ++Index)
			{
				EXPECT_EQ(Utf8(Members[Index].GetName()), Utf8(Expected.Members[Index].Name)) << "member " << Index;
				EXPECT_EQ(Utf8(Members[Index].GetShaderType()), Utf8(Expected.Members[Index].ShaderType)) << "member " << Index;
				EXPECT_EQ(Members[Index].GetBaseType(), Expected.Members[Index].BaseType) << "member " << Index;
			}
		}
	}

	// ---------------------------------------------------------------------------------------------
	// Cooked fixtures.

	FStencilGpuBuffers MakeLevelStencilBuffers(const SubdivCookedLevel& Level)
	{
		// The four cooked tables go in as counts, offsets, indices and weights, in the order
		// MakeStencilBuffers takes them.
		return MakeStencilBuffers(Level.StencilCounts, Level.StencilOffsets, Level.StencilIndices, Level.StencilWeights);
	}

	// ---------------------------------------------------------------------------------------------
	// GPU tests.

	class SubdivComputeShadersGpu : public FSubdivGpuTest
	{
	};

	TEST_F(SubdivComputeShadersGpu, AllTenAreInTheSM5ShaderMapAndNoneBelowSM5)
	{
		// A device below SM5 could not hold the SM5 kernels, so the test stops there with a clear
		// message.
		ASSERT_TRUE(IsFeatureLevelSupported(GetFeatureLevelShaderPlatform(GMaxRHIFeatureLevel), ERHIFeatureLevel::SM5))
			<< "the device runs below SM5";
		const FGlobalShaderMap* SM5Map = GetGlobalShaderMap(ERHIFeatureLevel::SM5);
		const FGlobalShaderMap* ES31Map = GetGlobalShaderMap(ERHIFeatureLevel::ES3_1);
		ASSERT_NE(SM5Map, nullptr);
		ASSERT_NE(ES31Map, nullptr);
		for (const FKernelRegistration& Kernel : KernelRegistrations)
		{
			FShaderType* Type = FShaderType::GetShaderTypeByName(Kernel.ClassName);
			ASSERT_NE(Type, nullptr) << Utf8(Kernel.ClassName);
			const FShader* Shader = SM5Map->GetShader(Type);
			ASSERT_NE(Shader, nullptr) << Utf8(Kernel.ClassName) << " did not compile";
			EXPECT_NE(Shader->GetComputeShader(), nullptr) << Utf8(Kernel.ClassName);
			EXPECT_EQ(Utf8(*Shader->GetReflection().EntryPoint), Utf8(Kernel.EntryPoint));
			// Each kernel must be in the SM5 map with a compute shader and its entry point, and
			// absent from the ES3.1 map. The typed map refs at the end show the same from both
			// sides.
			EXPECT_FALSE(ES31Map->HasShader(Type)) << Utf8(Kernel.ClassName);
		}
		EXPECT_TRUE(TShaderMapRef<FEvalStencilCS>(SM5Map).IsValid());
		EXPECT_TRUE(TShaderMapRef<FSubdivFinalizeUvTangentCS>(ES31Map).IsNull());
	}

	/**
	 * Cage          level 1 (two points)          level 2 (one point)
	 *   2-----3     a = (0 + 1) / 2 = (2,0,0)      c = (a + b) / 2 = (2,2,0)
	 *   |     |     b = (2 + 3) / 2 = (2,4,0)
	 *   0-----1
	 */
	TEST_F(SubdivComputeShadersGpu, EvalStencilChainsLevelsOverThePreviousLevel)
	{
		const TArray<float> Cage = {0, 0, 0, 4, 0, 0, 0, 4, 0, 4, 4, 0};
		const FSubdivGpuBuffer CageBuffer = MakeTypedGpuBuffer(Cage, PF_R32_FLOAT, false, TEXT("Cage"));
		// Level 1 stencils: point a reads cage points 0 and 1 from offset 0, and point b reads
		// points 2 and 3 from offset 2, each at weight 0.5. Level 2 reads its previous level's
		// points 0 and 1.
		const FStencilGpuBuffers Level1 = MakeStencilBuffers({2, 2}, {0, 2}, {0, 1, 2, 3}, {0.5f, 0.5f, 0.5f, 0.5f});
		const FStencilGpuBuffers Level2 = MakeStencilBuffers({2}, {0}, {0, 1}, {0.5f, 0.5f});
		const FSubdivGpuBuffer Level1Out = MakePositionOutput(2, TEXT("Level1"));
		const FSubdivGpuBuffer Level2Out = MakePositionOutput(1, TEXT("Level2"));
		const FSubdivGpuBuffer Level2OverCage = MakePositionOutput(1, TEXT("Level2OverCage"));

		ASSERT_TRUE(EvalStencil(CageBuffer.SRV, Level1, Level1Out.UAV, 2));
		// Level1Out was written as a UAV. It is moved to SRV so the next dispatch can bind it as
		// its source.
		TransitionGpuBuffer(Level1Out.Buffer, ERHIAccess::UAVCompute, ERHIAccess::SRVCompute);
		ASSERT_TRUE(EvalStencil(Level1Out.SRV, Level2, Level2Out.UAV, 1));
		// The same level 2 stencil over the cage reads cage points 0 and 1: 0.5*(0,0,0) +
		// 0.5*(4,0,0) = (2,0,0), not the level 2 result (2,2,0).
		ASSERT_TRUE(EvalStencil(CageBuffer.SRV, Level2, Level2OverCage.UAV, 1));

		// Each readback is told the state its buffer is in: Level1Out was moved to SRV, while the
		// other two are still in UAV.
		const TArray<float> Level1Result = ReadBackGpuBufferAs<float>(Level1Out.Buffer, ERHIAccess::SRVCompute);
		const TArray<float> Level2Result = ReadBackGpuBufferAs<float>(Level2Out.Buffer, ERHIAccess::UAVCompute);
		const TArray<float> OverCageResult = ReadBackGpuBufferAs<float>(Level2OverCage.Buffer, ERHIAccess::UAVCompute);
		ASSERT_EQ(Level1Result.Num(), 6);
		ASSERT_EQ(Level2Result.Num(), 3);
		ASSERT_EQ(OverCageResult.Num(), 3);
		const float ExpectedLevel1[] = {2, 0, 0, 2, 4, 0};
		for (int32 Index = 0; Index < 6; ++Index)
		{
			EXPECT_NEAR(Level1Result[Index], ExpectedLevel1[Index], 1e-4f) << "level 1 element " << Index;
		}
		EXPECT_NEAR(Level2Result[0], 2.0f, 1e-4f);
		EXPECT_NEAR(Level2Result[1], 2.0f, 1e-4f);
		EXPECT_NEAR(Level2Result[2], 0.0f, 1e-4f);
		// The same stencil over the cage addresses the wrong points.
		EXPECT_NEAR(OverCageResult[0], 2.0f, 1e-4f);
		EXPECT_NEAR(OverCageResult[1], 0.0f, 1e-4f);
		EXPECT_NEAR(OverCageResult[2], 0.0f, 1e-4f);
	}

	TEST_F(SubdivComputeShadersGpu, EvalStencilOfCookedLevelsMatchesTheReferencePositions)
	{
		const FSubdivTestShape Shapes[] = {{"CubeSeams", MakeCubeCage(ESubdivTestCubeUVs::Seams)}, {"Torus200", MakeTorusCage(200)}};
		for (const FSubdivTestShape& Shape : Shapes)
		{
			SCOPED_TRACE(Shape.Name);
			TArray<SubdivCookedLevel> Levels;
			// The cooked levels carry their own stencil tables, output counts and reference limit
			// positions.
			ASSERT_TRUE(CookLevels(Shape.Cage, 3, Levels));
			FSubdivGpuBuffer Previous = MakeTypedGpuBuffer(Shape.Cage.Positions, PF_R32_FLOAT, false, TEXT("Cage"));
			for (int32 LevelIndex = 0; LevelIndex < Levels.Num(); ++LevelIndex)
			{
				const SubdivCookedLevel& Level = Levels[LevelIndex];
				// Level 0's identity stencils run over the cage, like the first evaluated level.
				const FSubdivGpuBuffer Source = LevelIndex <= 1 ? MakeTypedGpuBuffer(Shape.Cage.Positions, PF_R32_FLOAT, false, TEXT("Cage")) : Previous;
				const FStencilGpuBuffers Stencils = MakeLevelStencilBuffers(Level);
				const FSubdivGpuBuffer Out = MakePositionOutput(Level.NumOutVerts, TEXT("LevelPositions"));
				ASSERT_TRUE(EvalStencil(Source.SRV, Stencils, Out.UAV, Level.NumOutVerts));
				TransitionGpuBuffer(Out.Buffer, ERHIAccess::UAVCompute, ERHIAccess::SRVCompute);
				const TArray<FVector3f> Result = ReadBackGpuBufferAs<FVector3f>(Out.Buffer, ERHIAccess::SRVCompute);
				ASSERT_EQ(Result.Num(), Level.RefLimitPositions.Num()) << "level " << LevelIndex;
				// NumOff counts every point off by more than 1e-3 on any axis. Only the first five
				// each get their own failure line, which keeps the log short on a bad level.
				int32 NumOff = 0;
				for (int32 Point = 0; Point < Result.Num(); ++Point)
				{
					const FVector3f Delta = Result[Point] - Level.RefLimitPositions[Point];
					const float Error = FMath::Max(FMath::Abs(Delta.X), FMath::Max(FMath::Abs(Delta.Y), FMath::Abs(Delta.Z)));
					if (Error > 1e-3f && NumOff++ < 5)
					{
						ADD_FAILURE() << "level " << LevelIndex << " point " << Point << " is off by " << Error;
					}
				}
				EXPECT_EQ(NumOff, 0) << "level " << LevelIndex;
				// The next level reads this level's output. Levels 0 and 1 both take a fresh cage
				// buffer instead.
				Previous = Out;
			}
		}
	}

	TEST_F(SubdivComputeShadersGpu, GatherCageCopiesCachedPositionsThroughTheMap)
	{
		const TArray<float> Cached = {10, 11, 12, 20, 21, 22, 30, 31, 32};
		const TArray<int32> Map = {2, 0};
		const FSubdivGpuBuffer CachedBuffer = MakeTypedGpuBuffer(Cached, PF_R32_FLOAT, false, TEXT("CachedPositions"));
		const FSubdivGpuBuffer MapBuffer = MakeTypedGpuBuffer(Map, PF_R32_SINT, false, TEXT("CtrlToRender"));
		const FSubdivGpuBuffer CagePos = MakePositionOutput(2, TEXT("CagePos"));
		FSubdivGatherCageCS::FParameters Parameters;
		Parameters.CachedPositions = CachedBuffer.SRV;
		Parameters.CtrlToRender = MapBuffer.SRV;
		Parameters.CagePos = CagePos.UAV;
		Parameters.NumCageVerts = 2;
		// Map {2, 0}: cage vertex 0 takes cached point 2, (30,31,32), and cage vertex 1 takes
		// cached point 0, (10,11,12).
		ASSERT_TRUE(DispatchSubdivKernel<FSubdivGatherCageCS>(Parameters, 2));
		const TArray<float> Result = ReadBackGpuBufferAs<float>(CagePos.Buffer, ERHIAccess::UAVCompute);
		const TArray<float> Expected = {30, 31, 32, 10, 11, 12};
		EXPECT_EQ(Result, Expected);
	}

	/** One output buffer of a kernel read back as words, WordsPerElement per element. */
	struct FKernelOutput
	{
		const char* Name;
		int32 WordsPerElement;
		// The words run flat, element after element, so element e owns words e*WordsPerElement up
		// to (e+1)*WordsPerElement-1.
		TArray<uint32> Words;
	};

	/** A kernel run over NumElements elements whose outputs have room for Capacity elements, all words set to the marker. */
	struct FPartialGroupCase
	{
		const char* Name;
		// Builds every buffer with room for Capacity elements, dispatches for only NumElements,
		// and returns the outputs read back.
		std::function<TArray<FKernelOutput>(int32 NumElements, int32 Capacity)> Run;
	};

	// Every output word starts at this value, so any word that differs after the dispatch was
	// written by the kernel.
	constexpr uint32 UnwrittenMarker = 0xDEADBEEFu;

	TArray<uint32> MakeMarker(int32 NumWords)
	{
		TArray<uint32> Words;
		Words.Init(UnwrittenMarker, NumWords);
		return Words;
	}

	TArray<FVector3f> MakeDistinctPositions(int32 Num)
	{
		TArray<FVector3f> Positions;
		for (int32 Index = 0; Index < Num; ++Index)
		{
			// Index 2 gives (2.5, -2, 5), so each element gets its own values.
			Positions.Add(FVector3f(float(Index) + 0.5f, -float(Index), 2.0f * float(Index) + 1.0f));
		}
		return Positions;
	}

	TArray<int32> MakeIdentityMap(int32 Num)
	{
		TArray<int32> Map;
		for (int32 Index = 0; Index < Num; ++Index)
		{
			Map.Add(Index);
		}
		return Map;
	}

	FKernelOutput ReadOutput(const char* Name, int32 WordsPerElement, const FSubdivGpuBuffer& Buffer)
	{
		// The readback is raw 32-bit words whatever the element type, so float, normal and packed
		// outputs are all compared bit for bit with the marker.
		return {Name, WordsPerElement, ReadBackGpuBufferAs<uint32>(Buffer.Buffer, ERHIAccess::UAVCompute)};
	}

	// Seven kernels, each set up so that every element the kernel handles writes at least one word
	// of each output returned.
	TArray<FPartialGroupCase> MakePartialGroupCases()
	{
		TArray<FPartialGroupCase> Cases;
		Cases.Add({"EvalStencilCS",
			[](int32 NumElements, int32 Capacity) -> TArray<FKernelOutput> {
				TArray<float> Weights;
				Weights.Init(1.0f, Capacity);
				TArray<int32> Counts;
				Counts.Init(1, Capacity);
				const FSubdivGpuBuffer Source = MakeTypedGpuBuffer(MakeDistinctPositions(Capacity), PF_R32_FLOAT, false, TEXT("Source"));
				// One term per point, with weight 1 and the point's own index, so each point
				// evaluates to its own source position.
				const FStencilGpuBuffers Stencils = MakeStencilBuffers(Counts, MakeIdentityMap(Capacity), MakeIdentityMap(Capacity), Weights);
				const FSubdivGpuBuffer Out = MakeTypedGpuBuffer(MakeMarker(Capacity * 3), PF_R32_FLOAT, true, TEXT("OutPos"));
				EXPECT_TRUE(EvalStencil(Source.SRV, Stencils, Out.UAV, NumElements));
				return {ReadOutput("OutPos", 3, Out)};
			}});
		Cases.Add({"CS_GatherCage",
			[](int32 NumElements, int32 Capacity) -> TArray<FKernelOutput> {
				const FSubdivGpuBuffer Cached = MakeTypedGpuBuffer(MakeDistinctPositions(Capacity), PF_R32_FLOAT, false, TEXT("CachedPositions"));
				const FSubdivGpuBuffer Map = MakeTypedGpuBuffer(MakeIdentityMap(Capacity), PF_R32_SINT, false, TEXT("CtrlToRender"));
				const FSubdivGpuBuffer CagePos = MakeTypedGpuBuffer(MakeMarker(Capacity * 3), PF_R32_FLOAT, true, TEXT("CagePos"));
				FSubdivGatherCageCS::FParameters Parameters;
				Parameters.CachedPositions = Cached.SRV;
				Parameters.CtrlToRender = Map.SRV;
				Parameters.CagePos = CagePos.UAV;
				Parameters.NumCageVerts = NumElements;
				EXPECT_TRUE(DispatchSubdivKernel<FSubdivGatherCageCS>(Parameters, NumElements));
				return {ReadOutput("CagePos", 3, CagePos)};
			}});
		Cases.Add({"CS_ClearNormals",
			[](int32 NumElements, int32 Capacity) -> TArray<FKernelOutput> {
				// A structured buffer of 4-byte words, three per vertex, read back as three-word
				// elements.
				const FSubdivGpuBuffer Accumulator = MakeStructuredGpuBuffer(MakeMarker(Capacity * 3), 4, true, TEXT("NormalAccumU"));
				FSubdivClearNormalsCS::FParameters Parameters;
				Parameters.NormalAccumU = Accumulator.UAV;
				Parameters.NumVerts = uint32(NumElements);
				EXPECT_TRUE(DispatchSubdivKernel<FSubdivClearNormalsCS>(Parameters, NumElements));
				return {ReadOutput("NormalAccumU", 3, Accumulator)};
			}});
		Cases.Add({"CS_Finalize",
			[](int32 NumElements, int32 Capacity) -> TArray<FKernelOutput> {
				const FSubdivGpuBuffer Accumulator = MakeAccumulator(Capacity, TEXT("NormalAccumU"));
				const FSubdivGpuBuffer Normals = MakeStructuredGpuBuffer(MakeMarker(Capacity * 3), 12, true, TEXT("OutNormals"));
				// The accumulator is cleared over the whole Capacity before the dispatch, so
				// OutNormals is the only output filled with markers and the only one checked.
				EXPECT_TRUE(ClearNormalAccumulator(Accumulator, Capacity));
				FSubdivFinalizeNormalsCS::FParameters Parameters;
				Parameters.NormalAccumU = Accumulator.UAV;
				Parameters.OutNormals = Normals.UAV;
				Parameters.NumVerts = uint32(NumElements);
				EXPECT_TRUE(DispatchSubdivKernel<FSubdivFinalizeNormalsCS>(Parameters, NumElements));
				return {ReadOutput("OutNormals", 3, Normals)};
			}});
		Cases.Add({"CS_GatherUnwelded",
			[](int32 NumElements, int32 Capacity) -> TArray<FKernelOutput> {
				const FSubdivGpuBuffer WeldedPos = MakeTypedGpuBuffer(MakeDistinctPositions(Capacity), PF_R32_FLOAT, false, TEXT("WeldedPos"));
				// Stride 12 holds one FVector3f per element, as the kernel's
				// StructuredBuffer<FVector3f> needs.
				const FSubdivGpuBuffer WeldedNormal = MakeStructuredGpuBuffer(MakeDistinctPositions(Capacity), 12, false, TEXT("WeldedNormal"));
				const FSubdivGpuBuffer Map = MakeTypedGpuBuffer(MakeIdentityMap(Capacity), PF_R32_SINT, false, TEXT("RenderVertToPoint"));
				const FSubdivGpuBuffer RenderPos = MakeTypedGpuBuffer(MakeMarker(Capacity * 3), PF_R32_FLOAT, true, TEXT("RenderPos"));
				const FSubdivGpuBuffer RenderNormal = MakeStructuredGpuBuffer(MakeMarker(Capacity * 3), 12, true, TEXT("RenderNormal"));
				FSubdivGatherUnweldedCS::FParameters Parameters;
				Parameters.WeldedPos = WeldedPos.SRV;
				Parameters.WeldedNormal = WeldedNormal.SRV;
				Parameters.RenderVertToPoint = Map.SRV;
				Parameters.RenderPos = RenderPos.UAV;
				Parameters.RenderNormal = RenderNormal.UAV;
				Parameters.NumRenderVerts = uint32(NumElements);
				EXPECT_TRUE(DispatchSubdivKernel<FSubdivGatherUnweldedCS>(Parameters, NumElements));
				return {ReadOutput("RenderPos", 3, RenderPos), ReadOutput("RenderNormal", 3, RenderNormal)};
			}});
		Cases.Add({"CS_ClearUvTangent",
			[](int32 NumElements, int32 Capacity) -> TArray<FKernelOutput> {
				const FSubdivGpuBuffer AccumU = MakeStructuredGpuBuffer(MakeMarker(Capacity * 3), 4, true, TEXT("TangentAccumU"));
				const FSubdivGpuBuffer AccumV = MakeStructuredGpuBuffer(MakeMarker(Capacity * 3), 4, true, TEXT("TangentAccumV"));
				FSubdivClearUvTangentCS::FParameters Parameters;
				Parameters.TangentAccumU = AccumU.UAV;
				Parameters.TangentAccumV = AccumV.UAV;
				Parameters.NumRenderVerts = uint32(NumElements);
				EXPECT_TRUE(DispatchSubdivKernel<FSubdivClearUvTangentCS>(Parameters, NumElements));
				return {ReadOutput("TangentAccumU", 3, AccumU), ReadOutput("TangentAccumV", 3, AccumV)};
			}});
		Cases.Add({"CS_FinalizeUvTangent",
			[](int32 NumElements, int32 Capacity) -> TArray<FKernelOutput> {
				TArray<FVector3f> Normals;
				Normals.Init(FVector3f(0.0f, 0.0f, 1.0f), Capacity);
				const FSubdivGpuBuffer RenderNormal = MakeStructuredGpuBuffer(Normals, 12, false, TEXT("RenderNormal"));
				const FSubdivGpuBuffer AccumU = MakeAccumulator(Capacity, TEXT("TangentAccumU"));
				const FSubdivGpuBuffer AccumV = MakeAccumulator(Capacity, TEXT("TangentAccumV"));
				// Tangent outputs hold one packed uint per vertex, so each is read with one word
				// per element.
				const FSubdivGpuBuffer TangentX = MakeTypedGpuBuffer(MakeMarker(Capacity), PF_R32_UINT, true, TEXT("TangentX"));
				const FSubdivGpuBuffer TangentZ = MakeTypedGpuBuffer(MakeMarker(Capacity), PF_R32_UINT, true, TEXT("TangentZ"));
				// Both accumulators are cleared over the whole Capacity before the finalize pass,
				// so only the two tangent outputs carry markers.
				EXPECT_TRUE(ClearUvTangentAccumulators(AccumU, AccumV, Capacity));
				FSubdivFinalizeUvTangentCS::FParameters Parameters;
				Parameters.RenderNormal = RenderNormal.SRV;
				Parameters.TangentAccumU = AccumU.UAV;
				Parameters.TangentAccumV = AccumV.UAV;
				Parameters.OutTangentX = TangentX.UAV;
				Parameters.OutTangentZ = TangentZ.UAV;
				Parameters.NumRenderVerts = uint32(NumElements);
				EXPECT_TRUE(DispatchSubdivKernel<FSubdivFinalizeUvTangentCS>(Parameters, NumElements));
				return {ReadOutput("OutTangentX", 1, TangentX), ReadOutput("OutTangentZ", 1, TangentZ)};
			}});
		return Cases;
	}

	TEST_F(SubdivComputeShadersGpu, ElementCountOf65WritesNothingAtOrBeyondElement65)
	{
		constexpr int32 NumElements = 65;
		// 65 elements fill one 64-thread group plus one thread of a second. Capacity 192 covers
		// three groups, so threads 65 to 127 run and must skip, and elements 128 to 191 must stay
		// untouched as well.
		constexpr int32 Capacity = 3 * 64;
		for (const FPartialGroupCase& Case : MakePartialGroupCases())
		{
			SCOPED_TRACE(Case.Name);
			for (const FKernelOutput& Output : Case.Run(NumElements, Capacity))
			{
				SCOPED_TRACE(Output.Name);
				ASSERT_EQ(Output.Words.Num(), Capacity * Output.WordsPerElement);
				for (int32 Element = 0; Element < Capacity; ++Element)
				{
					bool bWritten = false;
					for (int32 Word = 0; Word < Output.WordsPerElement; ++Word)
					{
						bWritten |= Output.Words[Element * Output.WordsPerElement + Word] != UnwrittenMarker;
					}
					// Elements below 65 must have at least one word written, and every word from
					// element 65 up must still hold the marker. The first element that breaks this
					// ends the test.
					ASSERT_EQ(bWritten, Element < NumElements) << "element " << Element;
				}
			}
		}
	}

	TEST_F(SubdivComputeShadersGpu, OutOfRangeTableEntriesAreSkippedWithoutWritingElsewhere)
	{
		// Point 0 is valid; point 1 has a source index past the cage; point 2 reaches past the tables;
		// point 3 has a negative index. NumOutVerts also claims more points than OutPos holds.
		const TArray<float> Cage = {1, 2, 3, 4, 5, 6};
		const FSubdivGpuBuffer CageBuffer = MakeTypedGpuBuffer(Cage, PF_R32_FLOAT, false, TEXT("Cage"));
		// Point 0: count 2 at offset 0 reads indices 0 and 1 with weights 0.5 and 0.25. Point 1
		// reads index 7 of a two-point cage. Point 2 asks for 50 entries from offset 3 of four.
		// Point 3 reads index -4.
		const FStencilGpuBuffers Stencils = MakeStencilBuffers({2, 1, 50, 1}, {0, 2, 3, 3}, {0, 1, 7, -4}, {0.5f, 0.25f, 1.0f, 1.0f});
		const FSubdivGpuBuffer Out = MakeTypedGpuBuffer(MakeMarker(12), PF_R32_FLOAT, true, TEXT("OutPos"));
		// Out holds four points, 12 floats, while NumOutVerts claims 40, and the readback below
		// still returns exactly those 12 floats.
		ASSERT_TRUE(EvalStencil(CageBuffer.SRV, Stencils, Out.UAV, 40));
		const TArray<float> Result = ReadBackGpuBufferAs<float>(Out.Buffer, ERHIAccess::UAVCompute);
		ASSERT_EQ(Result.Num(), 12);
		// Point 0 traced: 0.5*(1,2,3) + 0.25*(4,5,6) = (1.5, 2.25, 3).
		EXPECT_FLOAT_EQ(Result[0], 0.5f * 1 + 0.25f * 4);
		EXPECT_FLOAT_EQ(Result[1], 0.5f * 2 + 0.25f * 5);
		EXPECT_FLOAT_EQ(Result[2], 0.5f * 3 + 0.25f * 6);
		for (int32 Index = 3; Index < 12; ++Index)
		{
			EXPECT_EQ(Result[Index], 0.0f) << "element " << Index << ": a skipped term contributes nothing";
		}

		// A triangle with a corner past NumVerts adds nothing to the corners that are in range.
		const TArray<FVector3f> Positions = {FVector3f(0, 0, 0), FVector3f(1, 0, 0), FVector3f(0, 1, 0)};
		// The second triangle, 2-1-9, names vertex 9 while only three vertices exist.
		const TArray<FVector3f> Normals = RunNormalKernels(Positions, {0, 1, 2, 2, 1, 9}, 0);
		ASSERT_EQ(Normals.Num(), 3);
		for (const FVector3f& Normal : Normals)
		{
			// The first triangle lies in the XY plane, so each in-range vertex must come out along
			// Z with Z near 1.
			EXPECT_NEAR(Normal.Z, 1.0f, 1e-6f);
		}
	}

	TEST_F(SubdivComputeShadersGpu, EvalStencilCoversMoreThan65535GroupsWrappedIntoY)
	{
		// One group more than fits in X (plus a partial one): every point is its own weighted source.
		constexpr int32 NumPoints = 65535 * 64 + 100;
		constexpr int32 NumSourcePoints = 4099;
		// 65535*64 + 100 = 4194340 points, which is 65537 groups of 64, two past the 65535 limit
		// for X.
		static_assert((NumPoints + 63) / 64 > 65535, "the dispatch must wrap");
		TArray<FVector3f> Source;
		for (int32 Index = 0; Index < NumSourcePoints; ++Index)
		{
			Source.Add(FVector3f(1.0f, float(Index), -0.5f * float(Index)));
		}
		FStencilGpuBuffers Stencils;
		{
			TArray<int32> Values;
			// One array is refilled for each table in turn: all counts are 1, the offsets are the
			// point's own index, and the indices cycle over the source points.
			Values.Init(1, NumPoints);
			Stencils.Counts = MakeTypedGpuBuffer(Values, PF_R32_SINT, false, TEXT("StencilCounts"));
			for (int32 Index = 0; Index < NumPoints; ++Index)
			{
				Values[Index] = Index;
			}
			Stencils.Offsets = MakeTypedGpuBuffer(Values, PF_R32_SINT, false, TEXT("StencilOffsets"));
			for (int32 Index = 0; Index < NumPoints; ++Index)
			{
				// Point 4100 reads source point 4100 % 4099 = 1.
				Values[Index] = Index % NumSourcePoints;
			}
			Stencils.Indices = MakeTypedGpuBuffer(Values, PF_R32_SINT, false, TEXT("StencilIndices"));
		}
		{
			// Weights up to 2^22 are exact floats, so X names the point.
			TArray<float> Weights;
			Weights.SetNumUninitialized(NumPoints);
			for (int32 Index = 0; Index < NumPoints; ++Index)
			{
				// Each point's weight is its own index, so the output also shows which point
				// produced it.
				Weights[Index] = float(Index);
			}
			Stencils.Weights = MakeTypedGpuBuffer(Weights, PF_R32_FLOAT, false, TEXT("StencilWeights"));
		}
		const FSubdivGpuBuffer SourceBuffer = MakeTypedGpuBuffer(Source, PF_R32_FLOAT, false, TEXT("Source"));
		const FSubdivGpuBuffer Out = MakePositionOutput(NumPoints, TEXT("OutPos"));
		ASSERT_TRUE(EvalStencil(SourceBuffer.SRV, Stencils, Out.UAV, NumPoints));
		const TArray<FVector3f> Result = ReadBackGpuBufferAs<FVector3f>(Out.Buffer, ERHIAccess::UAVCompute);
		ASSERT_EQ(Result.Num(), NumPoints);
		int32 NumWrong = 0;
		for (int32 Index = 0; Index < NumPoints; ++Index)
		{
			const float Weight = float(Index);
			const FVector3f& SourcePos = Source[Index % NumSourcePoints];
			// Point 4100 expects 4100 * (1, 1, -0.5) = (4100, 4100, -2050), compared exactly.
			const FVector3f Expected(Weight * SourcePos.X, Weight * SourcePos.Y, Weight * SourcePos.Z);
			// Every wrong point is counted, but only the first five are printed with their values.
			if (Result[Index] != Expected && NumWrong++ < 5)
			{
				ADD_FAILURE() << "point " << Index << " is (" << Result[Index].X << ", " << Result[Index].Y << ", " << Result[Index].Z << ")";
			}
		}
		EXPECT_EQ(NumWrong, 0);
	}
} // namespace
