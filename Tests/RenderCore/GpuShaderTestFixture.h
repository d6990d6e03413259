#pragma once

#include "CoreMinimal.h"
#include "GlobalShader.h"
#include "RHI.h"
#include "TestGpuDevice.h"
#include "Tests/LogCapture.h"
#include "Tests/RHITestControl.h"
#include "TestShaders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

/**
 * A Vulkan device with the validation layer for a whole suite; each test starts with fresh shader
 * maps and counters, and ends with no validation errors. Tests skip when there is no device.
 */
class FGpuShaderTest : public testing::Test
{
public:
	static void SetUpTestSuite()
	{
		InitTestRHI();
		MapHostTestShaderDirectory();
	}
	static void TearDownTestSuite() { RHIExit(); }

	void SetUp() override
	{
		CORVANE_SKIP_WITHOUT_GPU();
		ResetGlobalShaderMaps();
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

protected:
	static std::string JoinLines(const TArray<FString>& Lines)
	{
		std::string Text;
		for (const FString& Line : Lines)
		{
			Text += ToUTF8(Line) + "\n";
		}
		return Text;
	}

	static bool AnyUsageErrorContains(const char* Needle)
	{
		return JoinLines(FRHITestControl::GetUsageErrors()).find(Needle) != std::string::npos;
	}

public:
	template <typename T>
	static FBufferRHIRef MakeBuffer(const std::vector<T>& Values, EBufferUsageFlags Usage, ERHIAccess State, const TCHAR* Name, uint32 Stride = sizeof(T))
	{
		TResourceArray<T> Data;
		Data.Append(Values.data(), int32(Values.size()));
		FRHIResourceCreateInfo CreateInfo(Name, &Data);
		return RHICreateBuffer(uint32(Values.size() * sizeof(T)), Usage, Stride, State, CreateInfo);
	}

	/** Moves the buffer from UAVCompute to CopySrc and copies it to the CPU after a GPU flush. */
	template <typename T>
	static std::vector<T> ReadBack(FRHIBuffer* Buffer)
	{
		FRHICommandListImmediate& RHICmdList = FRHICommandListImmediate::Get();
		RHICmdList.Transition(FRHITransitionInfo(Buffer, ERHIAccess::UAVCompute, ERHIAccess::CopySrc));
		FRHIGPUBufferReadback Readback(TEXT("ShaderTestReadback"));
		Readback.EnqueueCopy(RHICmdList, Buffer);
		RHICmdList.BlockUntilGPUIdle();
		std::vector<T> Values(Buffer->GetSize() / sizeof(T));
		if (const void* Data = Readback.Lock(Buffer->GetSize()))
		{
			std::memcpy(Values.data(), Data, Buffer->GetSize());
			Readback.Unlock();
		}
		return Values;
	}
};
