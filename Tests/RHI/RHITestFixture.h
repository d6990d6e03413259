#pragma once

#include "CoreMinimal.h"
#include "RHI.h"
#include "TestGpuDevice.h"
#include "Tests/RHITestControl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

/** Stage of an HLSL source compiled by the RHI tests. */
enum class ETestShaderStage
{
	Compute,
	Vertex,
	Pixel,
};

/** HLSL to SPIR-V bytes (automatic bindings, no optimisation); empty with the compiler's text in OutError. */
TArray<uint8> CompileTestHlsl(const std::string& Source, ETestShaderStage Stage, const char* EntryPoint, std::string& OutError);

/** Lines joined with newlines, for failure messages. */
std::string JoinLines(const TArray<FString>& Lines);
bool AnyLineContains(const TArray<FString>& Lines, const char* Needle);

/**
 * A Vulkan device with the validation layer for each suite that derives from it; every test starts
 * with fresh counters and ends with the GPU idle and no validation error. Tests skip without a device.
 */
class FRHIGpuTest : public testing::Test
{
protected:
	static void SetUpTestSuite() { InitTestRHI(); }
	static void TearDownTestSuite() { RHIExit(); }

	void SetUp() override
	{
		CORVANE_SKIP_WITHOUT_GPU();
		FRHITestControl::Reset();
	}

	void TearDown() override
	{
		if (IsRHIInitialized())
		{
			FRHICommandListImmediate::Get().BlockUntilGPUIdle();
			EXPECT_EQ(FRHITestControl::GetValidationErrorCount(), 0) << JoinLines(FRHITestControl::GetValidationErrors());
		}
	}

public:
	static std::vector<float> MakeInput(int32 Count);
	static FBufferRHIRef MakeBuffer(const std::vector<float>& Values, EBufferUsageFlags Usage, ERHIAccess State, const TCHAR* Name, uint32 Stride = 4);
	/** A compute shader from HLSL whose entry point is MainCS, with the bindings the test declares. */
	static FComputeShaderRHIRef MakeComputeShader(const std::string& Source, const TArray<FRHIShaderBinding>& Bindings);
	/** Copies the buffer (which must be in CopySrc) to the CPU after a GPU flush. */
	static std::vector<float> ReadBack(FRHIBuffer* Buffer);
};
