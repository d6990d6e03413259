/*
 * Runs compute shaders from the host test shader set through FComputeShaderUtils and checks both
 * their results and the dispatches they refuse. FScaleGatherCase builds fixed inputs, uploads them
 * as typed and structured buffers with matching views, and fills a parameter struct. The GPU tests
 * dispatch with that struct, read the outputs back through the fixture and compare them with
 * values computed on the CPU. Other tests break one binding at a time and expect no dispatch plus
 * a usage error or an error log. Plain tests check group-count arithmetic, the parameter struct's
 * metadata and the permutation check.
 */
#include "GpuShaderTestFixture.h"
#include "RenderGraphUtils.h"

#include <gtest/gtest.h>

namespace
{
	/** Inputs of the scale-and-gather kernel, its resources and the CPU's answer. */
	struct FScaleGatherCase
	{
		// Every entry of Indices falls in 0..256 because it is taken modulo this count.
		static constexpr int32 NumInputs = 257;
		// Not a multiple of the group size, so the last group's bounds check matters.
		static constexpr int32 NumElements = 1000;
		static constexpr float Scale = 1.75f;
		// Negative, so the shifted indices cross zero: element 0 gathers from 11 and must store
		// -29.
		static constexpr int32 IndexOffset = -40;
		static constexpr float BiasY = 0.5f;

		std::vector<float> Inputs;
		std::vector<int32> Indices;
		std::vector<float> Weights;
		// The three read-only buffers start in SRVCompute. The two outputs start in UAVCompute
		// with BUF_SourceCopy, which ReadBack relies on when it moves them to CopySrc.
		FBufferRHIRef InputBuffer, IndexBuffer, WeightBuffer, OutputBuffer, ShiftedBuffer;
		FShaderResourceViewRHIRef InputSRV, IndexSRV, WeightSRV;
		FUnorderedAccessViewRHIRef OutputUAV, ShiftedUAV;

		FScaleGatherCase()
		{
			// Inputs step by 0.25 from -12, so index 11 holds -9.25 and index 256 holds 52.
			for (int32 Index = 0; Index < NumInputs; ++Index)
			{
				Inputs.push_back(float(Index) * 0.25f - 12.0f);
			}
			for (int32 Index = 0; Index < NumElements; ++Index)
			{
				// 257 is prime and 37 is not a multiple of it, so consecutive elements jump around
				// the input: element 0 reads 11, element 1 reads 48 and element 999 reads 223.
				Indices.push_back((Index * 37 + 11) % NumInputs);
				// Weights cycle through 0, 0.125, ..., 1.5 every 13 elements.
				Weights.push_back(float(Index % 13) * 0.125f);
			}
			InputBuffer = FGpuShaderTest::MakeBuffer(Inputs, BUF_Static | BUF_ShaderResource, ERHIAccess::SRVCompute, TEXT("Inputs"));
			IndexBuffer = FGpuShaderTest::MakeBuffer(Indices, BUF_Static | BUF_ShaderResource, ERHIAccess::SRVCompute, TEXT("Indices"));
			WeightBuffer = FGpuShaderTest::MakeBuffer(Weights, BUF_Static | BUF_ShaderResource | BUF_StructuredBuffer, ERHIAccess::SRVCompute, TEXT("Weights"));
			// Output starts at -1 and Shifted at 0, so any element the kernel skips keeps a known
			// value.
			OutputBuffer = FGpuShaderTest::MakeBuffer(std::vector<float>(NumElements, -1.0f), BUF_UnorderedAccess | BUF_SourceCopy, ERHIAccess::UAVCompute, TEXT("Output"));
			ShiftedBuffer = FGpuShaderTest::MakeBuffer(std::vector<int32>(NumElements, 0), BUF_UnorderedAccess | BUF_StructuredBuffer | BUF_SourceCopy, ERHIAccess::UAVCompute, TEXT("Shifted"));
			// The view kinds follow the shader's declarations: typed float and int views for Input
			// and Indices, a structured view for Weights, a typed float UAV for Output and a
			// structured UAV for ShiftedIndices.
			InputSRV = RHICreateShaderResourceView(InputBuffer, 4, PF_R32_FLOAT);
			IndexSRV = RHICreateShaderResourceView(IndexBuffer, 4, PF_R32_SINT);
			WeightSRV = RHICreateShaderResourceView(WeightBuffer);
			OutputUAV = RHICreateUnorderedAccessView(OutputBuffer, PF_R32_FLOAT);
			ShiftedUAV = RHICreateUnorderedAccessView(ShiftedBuffer);
		}

		// Sets the members both host-test parameter structs share and leaves Weights out, so the
		// struct that has no Weights member can use it too. Bias carries 100 and -100 in X and Z,
		// while the CPU reference adds only BiasY, so a kernel that read the wrong component would
		// miss by about 100.
		template <typename ParametersType>
		void FillCommon(ParametersType& Parameters) const
		{
			Parameters.Scale = Scale;
			Parameters.IndexOffset = IndexOffset;
			Parameters.Bias = FVector3f(100.0f, BiasY, -100.0f);
			Parameters.NumElements = uint32(NumElements);
			Parameters.Input = InputSRV;
			Parameters.Indices = IndexSRV;
			Parameters.Output = OutputUAV;
			Parameters.ShiftedIndices = ShiftedUAV;
		}

		FHostTestScaleGatherCS::FParameters MakeParameters() const
		{
			FHostTestScaleGatherCS::FParameters Parameters;
			FillCommon(Parameters);
			Parameters.Weights = WeightSRV;
			// This member is not declared in the shader, so the first test's expectation of zero
			// usage errors also covers a set but unused member.
			Parameters.NotInTheShader = 3.0f;
			return Parameters;
		}

		static FIntVector GetGroups()
		{
			// Takes X from ceil(1000 / HostTestGroupSize) groups and passes it through the
			// wrapping, which keeps each dimension within its limit.
			return FComputeShaderUtils::GetGroupCountWrapped(FComputeShaderUtils::GetGroupCount(NumElements, HostTestGroupSize).X);
		}
	};

	class GlobalShaderTest : public FGpuShaderTest
	{
	};

	TEST_F(GlobalShaderTest, ScaleGatherMatchesTheCpu)
	{
		FScaleGatherCase Case;
		TShaderMapRef<FHostTestScaleGatherCS> Shader(GetGlobalShaderMap(ERHIFeatureLevel::SM5));
		ASSERT_TRUE(Shader.IsValid());
		FRHICommandListImmediate& RHICmdList = FRHICommandListImmediate::Get();
		FComputeShaderUtils::Dispatch(RHICmdList, Shader, Case.MakeParameters(), FScaleGatherCase::GetGroups());
		const std::vector<float> Output = ReadBack<float>(Case.OutputBuffer);
		const std::vector<int32> Shifted = ReadBack<int32>(Case.ShiftedBuffer);
		EXPECT_EQ(FRHITestControl::GetUsageErrorCount(), 0) << JoinLines(FRHITestControl::GetUsageErrors());
		EXPECT_EQ(FRHITestControl::GetDispatchCount(), 1);
		ASSERT_EQ(Output.size(), size_t(FScaleGatherCase::NumElements));
		for (int32 Index = 0; Index < FScaleGatherCase::NumElements; ++Index)
		{
			const int32 Source = Case.Indices[size_t(Index)];
			// For element 0: Inputs[11] = -9.25, times 1.75 is -16.1875, plus 0.5 and weight 0
			// gives -15.6875. The tolerance allows for float rounding on the GPU.
			const float Expected = Case.Inputs[size_t(Source)] * FScaleGatherCase::Scale + FScaleGatherCase::BiasY + Case.Weights[size_t(Index)];
			ASSERT_NEAR(Output[size_t(Index)], Expected, 1e-5f) << "element " << Index;
			ASSERT_EQ(Shifted[size_t(Index)], Source + FScaleGatherCase::IndexOffset) << "element " << Index;
		}
	}

	TEST_F(GlobalShaderTest, WrappedDispatchVisitsEveryElementExactlyOnce)
	{
		// More groups than one dimension may hold: the count wraps into Y.
		const int32 NumGroups = 70000;
		const int32 NumElements = NumGroups * HostTestGroupSize;
		const FIntVector Groups = FComputeShaderUtils::GetGroupCountWrapped(NumGroups);
		// X holds at most 65535 groups, so 70000 needs a second row in Y. That launches 131070
		// groups, and the kernel must ignore the surplus.
		ASSERT_EQ(Groups, FIntVector(65535, 2, 1));
		FBufferRHIRef Visits = MakeBuffer(std::vector<uint32>(size_t(NumElements), 0u), BUF_UnorderedAccess | BUF_StructuredBuffer | BUF_SourceCopy,
			ERHIAccess::UAVCompute, TEXT("Visits"));
		FUnorderedAccessViewRHIRef VisitsUAV = RHICreateUnorderedAccessView(Visits);
		TShaderMapRef<FHostTestCountVisitsCS> Shader(GetGlobalShaderMap(ERHIFeatureLevel::SM5));
		ASSERT_TRUE(Shader.IsValid() && VisitsUAV.IsValid());
		FHostTestCountVisitsCS::FParameters Parameters;
		Parameters.NumElements = uint32(NumElements);
		Parameters.Visits = VisitsUAV;
		FComputeShaderUtils::Dispatch(FRHICommandListImmediate::Get(), Shader, Parameters, Groups);
		const std::vector<uint32> Counts = ReadBack<uint32>(Visits);
		EXPECT_EQ(FRHITestControl::GetUsageErrorCount(), 0) << JoinLines(FRHITestControl::GetUsageErrors());
		int32 NumWrong = 0;
		for (int32 Index = 0; Index < NumElements; ++Index)
		{
			// 0 means an element was skipped and 2 or more that two threads reached it. Because of
			// the short-circuit, NumWrong grows only on a mismatch, and only the first five
			// mismatches are reported while all of them are counted.
			if (Counts[size_t(Index)] != 1u && NumWrong++ < 5)
			{
				ADD_FAILURE() << "element " << Index << " visited " << Counts[size_t(Index)] << " times";
			}
		}
		EXPECT_EQ(NumWrong, 0);
	}

	TEST_F(GlobalShaderTest, NullResourceIsLoggedAndTheDispatchRefused)
	{
		FScaleGatherCase Case;
		TShaderMapRef<FHostTestScaleGatherCS> Shader(GetGlobalShaderMap(ERHIFeatureLevel::SM5));
		ASSERT_TRUE(Shader.IsValid());
		FHostTestScaleGatherCS::FParameters Parameters = Case.MakeParameters();
		// Only Weights is cleared, so the single expected usage error comes from this one member.
		Parameters.Weights = nullptr;
		// Created before the dispatch so that it records the error log.
		FLogCapture Capture;
		FComputeShaderUtils::Dispatch(FRHICommandListImmediate::Get(), Shader, Parameters, FScaleGatherCase::GetGroups());
		EXPECT_EQ(FRHITestControl::GetDispatchCount(), 0);
		EXPECT_EQ(FRHITestControl::GetUsageErrorCount(), 1) << JoinLines(FRHITestControl::GetUsageErrors());
		EXPECT_TRUE(AnyUsageErrorContains("(structured/byte-address SRV) is not bound")) << JoinLines(FRHITestControl::GetUsageErrors());
		EXPECT_TRUE(Capture.Contains(ELogVerbosity::Error, TEXT("FHostTestScaleGatherCS: shader resource 'Weights' of FParameters is null")))
			<< ToUTF8(Capture.Messages(ELogVerbosity::Error));
	}

	TEST_F(GlobalShaderTest, ResourceMissingFromTheStructIsLoggedAndTheDispatchRefused)
	{
		FScaleGatherCase Case;
		// This shader's parameter struct has no Weights member while the shader still reads
		// Weights, so FillCommon, which never touches Weights, is used to fill it.
		TShaderMapRef<FHostTestMissingWeightsCS> Shader(GetGlobalShaderMap(ERHIFeatureLevel::SM5));
		ASSERT_TRUE(Shader.IsValid());
		FHostTestMissingWeightsCS::FParameters Parameters;
		Case.FillCommon(Parameters);
		FLogCapture Capture;
		FComputeShaderUtils::Dispatch(FRHICommandListImmediate::Get(), Shader, Parameters, FScaleGatherCase::GetGroups());
		EXPECT_EQ(FRHITestControl::GetDispatchCount(), 0);
		// Only substrings are checked here, not the number of usage errors.
		EXPECT_TRUE(AnyUsageErrorContains("is not bound")) << JoinLines(FRHITestControl::GetUsageErrors());
		EXPECT_TRUE(Capture.Contains(ELogVerbosity::Error, TEXT("shader resource 'Weights'")) && Capture.Contains(ELogVerbosity::Error, TEXT("has no resource member in FParameters")))
			<< ToUTF8(Capture.Messages(ELogVerbosity::Error));
	}

	TEST_F(GlobalShaderTest, ViewOfTheWrongFormatOrKindIsRefusedAtDispatch)
	{
		FScaleGatherCase Case;
		TShaderMapRef<FHostTestScaleGatherCS> Shader(GetGlobalShaderMap(ERHIFeatureLevel::SM5));
		ASSERT_TRUE(Shader.IsValid());
		struct FCase
		{
			const char* Name;
			void (*Break)(FHostTestScaleGatherCS::FParameters&, const FScaleGatherCase&);
			const char* ExpectedError;
		};
		// Each case starts from valid parameters and breaks one view: first the float Input view
		// in the int Indices slot, then the typed Input view in the structured Weights slot.
		const FCase Cases[] = {
			{"float view for Buffer<int>", [](FHostTestScaleGatherCS::FParameters& P, const FScaleGatherCase& C) { P.Indices = C.InputSRV; },
				"reads PF_R32_SINT but the view is PF_R32_FLOAT"},
			{"typed view for StructuredBuffer", [](FHostTestScaleGatherCS::FParameters& P, const FScaleGatherCase& C) { P.Weights = C.InputSRV; },
				"needs a structured/byte-address SRV"},
		};
		for (const FCase& BrokenCase : Cases)
		{
			SCOPED_TRACE(BrokenCase.Name);
			// Resetting per case keeps the previous case's dispatch count and usage errors from
			// carrying over.
			FRHITestControl::Reset();
			FHostTestScaleGatherCS::FParameters Parameters = Case.MakeParameters();
			BrokenCase.Break(Parameters, Case);
			FComputeShaderUtils::Dispatch(FRHICommandListImmediate::Get(), Shader, Parameters, FScaleGatherCase::GetGroups());
			EXPECT_EQ(FRHITestControl::GetDispatchCount(), 0);
			EXPECT_TRUE(AnyUsageErrorContains(BrokenCase.ExpectedError)) << JoinLines(FRHITestControl::GetUsageErrors());
		}
	}

	// These tests are pure arithmetic, so they use TEST instead of the GPU fixture.
	TEST(ComputeShaderUtils, GroupCountsCoverTheElements)
	{
		// Counts round up: 1000 / 64 = 15.625 needs 16 groups and 1024 fits 16 exactly. A single
		// element still needs one group, and zero elements give X = 0 with Y and Z left at 1.
		EXPECT_EQ(FComputeShaderUtils::GetGroupCount(1000, 64), FIntVector(16, 1, 1));
		EXPECT_EQ(FComputeShaderUtils::GetGroupCount(1024, 64), FIntVector(16, 1, 1));
		EXPECT_EQ(FComputeShaderUtils::GetGroupCount(1, 64), FIntVector(1, 1, 1));
		EXPECT_EQ(FComputeShaderUtils::GetGroupCount(0, 64), FIntVector(0, 1, 1));
	}

	TEST(ComputeShaderUtils, WrappedGroupCountsStayWithinTheLimit)
	{
		const struct
		{
			int32 Groups;
			FIntVector Expected;
		} Cases[] = {
			{1, FIntVector(1, 1, 1)},
			{65535, FIntVector(65535, 1, 1)},
			{65536, FIntVector(65535, 2, 1)},
			{70000, FIntVector(65535, 2, 1)},
			{131070, FIntVector(65535, 2, 1)},
			{131071, FIntVector(65535, 3, 1)},
		};
		for (const auto& Case : Cases)
		{
			SCOPED_TRACE(Case.Groups);
			// Past 65535 groups, X stays at 65535 and Y is ceil(Groups / 65535): 65536 and 131070
			// give 2, and 131071 gives 3.
			const FIntVector Wrapped = FComputeShaderUtils::GetGroupCountWrapped(Case.Groups);
			EXPECT_EQ(Wrapped, Case.Expected);
			// The product is widened to int64 so it cannot overflow. The launched grid may
			// overshoot but must cover every requested group.
			EXPECT_GE(int64(Wrapped.X) * Wrapped.Y * Wrapped.Z, Case.Groups);
		}
	}

	TEST(ShaderParameterStruct, MetadataListsMembersInOrderWithTheirOffsets)
	{
		// The metadata follows the C++ declaration, so the two members the shader never declares
		// are still listed, in declaration order with their offsets.
		const FShaderParametersMetadata* Metadata = FHostTestScaleGatherCS::FParameters::FTypeInfo::GetStructMetadata();
		using FParameters = FHostTestScaleGatherCS::FParameters;
		const struct
		{
			const TCHAR* Name;
			EUniformBufferBaseType BaseType;
			const TCHAR* ShaderType;
			size_t Offset;
		} Expected[] = {
			{TEXT("Scale"), UBMT_FLOAT32, TEXT("float"), offsetof(FParameters, Scale)},
			{TEXT("IndexOffset"), UBMT_INT32, TEXT("int"), offsetof(FParameters, IndexOffset)},
			{TEXT("Bias"), UBMT_FLOAT32, TEXT("float3"), offsetof(FParameters, Bias)},
			{TEXT("NumElements"), UBMT_UINT32, TEXT("uint"), offsetof(FParameters, NumElements)},
			{TEXT("Input"), UBMT_SRV, TEXT("Buffer<float>"), offsetof(FParameters, Input)},
			{TEXT("Indices"), UBMT_SRV, TEXT("Buffer<int>"), offsetof(FParameters, Indices)},
			{TEXT("Weights"), UBMT_SRV, TEXT("StructuredBuffer<float>"), offsetof(FParameters, Weights)},
			{TEXT("Output"), UBMT_UAV, TEXT("RWBuffer<float>"), offsetof(FParameters, Output)},
			{TEXT("ShiftedIndices"), UBMT_UAV, TEXT("RWStructuredBuffer<int>"), offsetof(FParameters, ShiftedIndices)},
			{TEXT("NotInTheShader"), UBMT_FLOAT32, TEXT("float"), offsetof(FParameters, NotInTheShader)},
			{TEXT("AlsoNotInTheShader"), UBMT_SRV, TEXT("Buffer<float>"), offsetof(FParameters, AlsoNotInTheShader)},
		};
		// Asserted first because the loop indexes Expected by the metadata's member index.
		ASSERT_EQ(Metadata->GetMembers().Num(), int32(UE_ARRAY_COUNT(Expected)));
		EXPECT_EQ(FString(Metadata->GetStructTypeName()), FString(TEXT("FParameters")));
		EXPECT_EQ(Metadata->GetSize(), uint32(sizeof(FParameters)));
		for (int32 Index = 0; Index < Metadata->GetMembers().Num(); ++Index)
		{
			const FShaderParametersMetadata::FMember& Member = Metadata->GetMembers()[Index];
			SCOPED_TRACE(ToUTF8(Expected[Index].Name));
			EXPECT_EQ(FString(Member.GetName()), FString(Expected[Index].Name));
			EXPECT_EQ(Member.GetBaseType(), Expected[Index].BaseType);
			// Compared case-sensitively, so a shader type spelled with different capitals fails.
			EXPECT_TRUE(FString(Member.GetShaderType()).Equals(Expected[Index].ShaderType, ESearchCase::CaseSensitive)) << ToUTF8(Member.GetShaderType());
			EXPECT_EQ(Member.GetOffset(), uint32(Expected[Index].Offset));
		}
		EXPECT_EQ(FEmptyShaderParameters::FTypeInfo::GetStructMetadata()->GetMembers().Num(), 0);
	}

	TEST(ShaderMapRefDeathTest, UnknownPermutationIdFailsTheCheck)
	{
		// The threadsafe style re-executes the test binary for the dying statement instead of
		// forking the current process.
		GTEST_FLAG_SET(death_test_style, "threadsafe");
		// The map is null, so the death must come from the permutation check before the map is
		// used. The regex escapes the final full stop.
		EXPECT_DEATH({ TShaderMapRef<FHostTestScaleGatherCS> Shader(static_cast<FGlobalShaderMap*>(nullptr), 1); }, "Invalid shader permutation id 1\\.");
	}
} // namespace
