/*
 * Helpers shared by the RHI GPU suites. HLSL is compiled to SPIR-V through one process-wide
 * shaderc compiler. The fixture's static methods build input floats, buffers and compute shaders
 * from that compiler, and ReadBack copies a buffer to the CPU after waiting for the GPU. Message
 * lists are flattened with JoinLines so assertions can print and search them.
 */
#include "RHITestFixture.h"

#include <shaderc/shaderc.h>

#include <cstring>

namespace
{
	// One compiler for the process: releasing the last one tears down glslang's global tables.
	shaderc_compiler_t GetCompiler()
	{
		static shaderc_compiler_t Compiler = shaderc_compiler_initialize();
		return Compiler;
	}

	// Compute, and any stage without its own case, maps to shaderc's compute kind.
	shaderc_shader_kind ToShaderKind(ETestShaderStage Stage)
	{
		switch (Stage)
		{
		case ETestShaderStage::Vertex: return shaderc_vertex_shader;
		case ETestShaderStage::Pixel: return shaderc_fragment_shader;
		default: return shaderc_compute_shader;
		}
	}
} // namespace

TArray<uint8> CompileTestHlsl(const std::string& Source, ETestShaderStage Stage, const char* EntryPoint, std::string& OutError)
{
	shaderc_compile_options_t Options = shaderc_compile_options_initialize();
	shaderc_compile_options_set_source_language(Options, shaderc_source_language_hlsl);
	shaderc_compile_options_set_target_env(Options, shaderc_target_env_vulkan, shaderc_env_version_vulkan_1_1);
	// Resources without an explicit binding attribute get bindings assigned automatically; the
	// test shaders declare theirs with vk::binding.
	shaderc_compile_options_set_auto_bind_uniforms(Options, true);
	// Stage inputs and outputs take locations in the order they are declared.
	shaderc_compile_options_set_auto_map_locations(Options, true);
	// The name test.hlsl only labels the compiler's messages. Result is released on both paths
	// below, after its bytes or its error text have been copied out.
	shaderc_compilation_result_t Result = shaderc_compile_into_spv(GetCompiler(), Source.c_str(), Source.size(),
		ToShaderKind(Stage), "test.hlsl", EntryPoint, Options);
	TArray<uint8> Bytes;
	if (shaderc_result_get_compilation_status(Result) == shaderc_compilation_status_success)
	{
		const uint8* Data = reinterpret_cast<const uint8*>(shaderc_result_get_bytes(Result));
		Bytes.Append(Data, int32(shaderc_result_get_length(Result)));
	}
	else
	{
		OutError = shaderc_result_get_error_message(Result);
	}
	shaderc_result_release(Result);
	shaderc_compile_options_release(Options);
	return Bytes;
}

std::string JoinLines(const TArray<FString>& Lines)
{
	std::string Text;
	for (const FString& Line : Lines)
	{
		// Every line ends with a newline, the last one included, so two lines give two newline
		// characters.
		Text += ToUTF8(Line) + "\n";
	}
	return Text;
}

bool AnyLineContains(const TArray<FString>& Lines, const char* Needle)
{
	return JoinLines(Lines).find(Needle) != std::string::npos;
}

std::vector<float> FRHIGpuTest::MakeInput(int32 Count)
{
	std::vector<float> Values(static_cast<size_t>(Count));
	for (int32 Index = 0; Index < Count; ++Index)
	{
		// Distinct, non-integral values with both signs: index 0 gives -5.25 and index 16 gives
		// 0.67.
		Values[size_t(Index)] = float(Index) * 0.37f - 5.25f;
	}
	return Values;
}

FBufferRHIRef FRHIGpuTest::MakeBuffer(const std::vector<float>& Values, EBufferUsageFlags Usage, ERHIAccess State, const TCHAR* Name, uint32 Stride)
{
	TResourceArray<float> Data;
	Data.Append(Values.data(), int32(Values.size()));
	FRHIResourceCreateInfo CreateInfo(Name, &Data);
	// The size is in bytes at four per float, so 16 values make a 64-byte buffer; Data supplies
	// the initial contents.
	return RHICreateBuffer(uint32(Values.size() * 4), Usage, Stride, State, CreateInfo);
}

FComputeShaderRHIRef FRHIGpuTest::MakeComputeShader(const std::string& Source, const TArray<FRHIShaderBinding>& Bindings)
{
	std::string Error;
	const TArray<uint8> SpirV = CompileTestHlsl(Source, ETestShaderStage::Compute, "MainCS", Error);
	EXPECT_GT(SpirV.Num(), 0) << Error;
	return RHICreateComputeShader(SpirV, TEXT("MainCS"), Bindings);
}

std::vector<float> FRHIGpuTest::ReadBack(FRHIBuffer* Buffer)
{
	FRHICommandListImmediate& RHICmdList = FRHICommandListImmediate::Get();
	FRHIGPUBufferReadback Readback(TEXT("TestReadback"));
	Readback.EnqueueCopy(RHICmdList, Buffer);
	// The copy runs only after the GPU drains, which is why the readback must be ready here.
	RHICmdList.BlockUntilGPUIdle();
	EXPECT_TRUE(Readback.IsReady());
	// Whole floats only: a size that is not a multiple of four leaves its last bytes out.
	std::vector<float> Values(Buffer->GetSize() / 4);
	if (const void* Data = Readback.Lock(Buffer->GetSize()))
	{
		std::memcpy(Values.data(), Data, Values.size() * 4);
		Readback.Unlock();
	}
	return Values;
}
