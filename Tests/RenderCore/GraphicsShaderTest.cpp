/*
 * Checks graphics shaders from the host test set end to end. The vertex and pixel shaders'
 * reflection is compared with their declared inputs, uniforms and bindings. A quad is then drawn
 * twice into a 16x16 target through the pipeline state cache, with a separate parameter struct for
 * each stage. Both draws build the same pipeline initializer, so the cache must gain one pipeline,
 * not two. The readback expects colour times shade times brightness in the upper right quarter and
 * black everywhere else.
 */
#include "GpuShaderTestFixture.h"
#include "PipelineStateCache.h"
#include "RHIStaticStates.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
	/** The quad's vertex: float3 position, a float the shader ignores (attribute 1), float2 shade. */
	struct FQuadVertex
	{
		// Offsets 0, 12 and 16 in this 24-byte vertex match the three elements of the vertex
		// declaration.
		float Position[3];
		// Set to -7 and declared as attribute 1. A shader that read it in place of attribute 2
		// would get a negative shade and miss the expected colours.
		float Unused;
		float Shade[2];
	};

	class GraphicsShaderTest : public FGpuShaderTest
	{
	};

	TEST_F(GraphicsShaderTest, VertexAndPixelShadersAreReflectedWithTheirInputsAndApartBindings)
	{
		FGlobalShaderMap* ShaderMap = GetGlobalShaderMap(ERHIFeatureLevel::SM5);
		TShaderMapRef<FHostTestDrawVS> VertexShader(ShaderMap);
		TShaderMapRef<FHostTestDrawPS> PixelShader(ShaderMap);
		ASSERT_TRUE(VertexShader.IsValid() && PixelShader.IsValid());
		EXPECT_NE(VertexShader.GetVertexShader(), nullptr);
		// A vertex shader has no compute shader behind it.
		EXPECT_EQ(VertexShader->GetComputeShader(), nullptr);
		EXPECT_NE(PixelShader.GetPixelShader(), nullptr);

		const FShaderReflection& Vertex = VertexShader->GetReflection();
		EXPECT_EQ(Vertex.Frequency, SF_Vertex);
		ASSERT_EQ(Vertex.VertexInputs.Num(), 2);
		// ATTRIBUTE2 is the second input declared, so it reads location 1.
		EXPECT_EQ(Vertex.VertexInputs[0].AttributeIndex, 0u);
		EXPECT_EQ(Vertex.VertexInputs[0].Location, 0u);
		EXPECT_EQ(Vertex.VertexInputs[1].AttributeIndex, 2u);
		EXPECT_EQ(Vertex.VertexInputs[1].Location, 1u);
		EXPECT_FALSE(Vertex.VertexInputs[1].bInteger);
		ASSERT_TRUE(Vertex.bHasGlobalUniformBuffer);
		ASSERT_NE(Vertex.FindGlobalUniformMember(TEXT("LocalToClip")), nullptr);
		// LocalToClip is a 4x4 float matrix: 16 x 4 = 64 bytes.
		EXPECT_EQ(Vertex.FindGlobalUniformMember(TEXT("LocalToClip"))->NumBytes, 64u);

		// The pixel stage's bindings never meet the vertex stage's in the pipeline layout.
		const FShaderReflection& Pixel = PixelShader->GetReflection();
		EXPECT_EQ(Pixel.Frequency, SF_Pixel);
		EXPECT_TRUE(Pixel.VertexInputs.IsEmpty());
		ASSERT_TRUE(Pixel.bHasGlobalUniformBuffer);
		ASSERT_NE(Pixel.FindResource(TEXT("Brightness")), nullptr);
		const uint32 PixelBindings[2] = {Pixel.GlobalUniformBinding, Pixel.FindResource(TEXT("Brightness"))->Binding};
		for (uint32 Binding : PixelBindings)
		{
			EXPECT_NE(Binding, Vertex.GlobalUniformBinding);
			EXPECT_GE(Binding, 16u);
		}
	}

	TEST_F(GraphicsShaderTest, ACachedPipelineDrawsWithEachStagesParameters)
	{
		FGlobalShaderMap* ShaderMap = GetGlobalShaderMap(ERHIFeatureLevel::SM5);
		TShaderMapRef<FHostTestDrawVS> VertexShader(ShaderMap);
		TShaderMapRef<FHostTestDrawPS> PixelShader(ShaderMap);
		ASSERT_TRUE(VertexShader.IsValid() && PixelShader.IsValid());
		FRHICommandListImmediate& RHICmdList = FRHICommandListImmediate::Get();

		// A quad over the whole of clip space, which the matrix halves and moves to the upper right.
		TResourceArray<FQuadVertex> Vertices;
		const float Corners[4][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
		for (const auto& Corner : Corners)
		{
			// Every corner has z = 0.5 and shade (1, 0).
			Vertices.Add(FQuadVertex{{Corner[0], Corner[1], 0.5f}, -7.0f, {1.0f, 0.0f}});
		}
		FRHIResourceCreateInfo VertexInfo(TEXT("Quad"), &Vertices);
		FBufferRHIRef VertexBuffer = RHICreateBuffer(sizeof(FQuadVertex) * 4, BUF_VertexBuffer | BUF_Static, sizeof(FQuadVertex), ERHIAccess::VertexOrIndexBuffer, VertexInfo);
		TResourceArray<uint32> Indices;
		Indices.Append({0, 1, 2, 0, 2, 3});
		FRHIResourceCreateInfo IndexInfo(TEXT("QuadIndices"), &Indices);
		// Six 32-bit indices, 24 bytes, form triangles 0-1-2 and 0-2-3 over the four corners.
		FBufferRHIRef IndexBuffer = RHICreateBuffer(6 * 4, BUF_IndexBuffer | BUF_Static, 4, ERHIAccess::VertexOrIndexBuffer, IndexInfo);
		FBufferRHIRef Brightness = MakeBuffer(std::vector<float>{1.5f}, BUF_ShaderResource, ERHIAccess::SRVGraphicsPixel, TEXT("Brightness"));
		FShaderResourceViewRHIRef BrightnessSRV = RHICreateShaderResourceView(Brightness, 4, PF_R32_FLOAT);
		// Cleared to black, so pixels the quad does not cover must read 0.
		FTextureRHIRef Target = RHICreateTexture(FRHITextureCreateDesc::Create2D(TEXT("Target"), 16, 16, PF_R8G8B8A8)
													 .SetFlags(TexCreate_RenderTargetable)
													 .SetClearValue(FClearValueBinding::Black));
		FVertexDeclarationElementList Elements;
		Elements.Add(FVertexElement(0, 0, VET_Float3, 0, sizeof(FQuadVertex)));
		Elements.Add(FVertexElement(0, 12, VET_Float1, 1, sizeof(FQuadVertex)));
		Elements.Add(FVertexElement(0, 16, VET_Float2, 2, sizeof(FQuadVertex)));
		FRHIVertexDeclaration* Declaration = PipelineStateCache::GetOrCreateVertexDeclaration(Elements);
		ASSERT_TRUE(VertexBuffer && IndexBuffer && BrightnessSRV && Target && Declaration);
		// Asking again with the same elements must return the cached declaration.
		EXPECT_EQ(PipelineStateCache::GetOrCreateVertexDeclaration(Elements), Declaration);

		FHostTestDrawVS::FParameters VertexParameters;
		// Row vectors: scale x and y by a half, then move by (0.5, 0.5) in the last row.
		VertexParameters.LocalToClip.M[0][0] = 0.5f;
		VertexParameters.LocalToClip.M[1][1] = 0.5f;
		VertexParameters.LocalToClip.M[2][2] = 1.0f;
		VertexParameters.LocalToClip.M[3][0] = 0.5f;
		VertexParameters.LocalToClip.M[3][1] = 0.5f;
		VertexParameters.LocalToClip.M[3][3] = 1.0f;
		FHostTestDrawPS::FParameters PixelParameters;
		PixelParameters.Color = FVector4f(0.2f, 0.4f, 0.6f, 1.0f);
		PixelParameters.Brightness = BrightnessSRV;

		// Taken before the draws, so the later check counts only pipelines these draws created.
		const int32 PipelinesBefore = PipelineStateCache::GetNumGraphicsPipelines();
		RHICmdList.BeginRenderPass(FRHIRenderPassInfo(Target, ERenderTargetActions::Clear_Store), TEXT("Quad"));
		for (int32 Draw = 0; Draw < 2; ++Draw)
		{
			// Rebuilt from scratch for each draw, so the second draw reuses the pipeline only if
			// the cache matches equal initializers.
			FGraphicsPipelineStateInitializer GraphicsPSOInit;
			RHICmdList.ApplyCachedRenderTargets(GraphicsPSOInit);
			GraphicsPSOInit.BoundShaderState.VertexDeclarationRHI = Declaration;
			GraphicsPSOInit.BoundShaderState.VertexShaderRHI = VertexShader.GetVertexShader();
			GraphicsPSOInit.BoundShaderState.PixelShaderRHI = PixelShader.GetPixelShader();
			GraphicsPSOInit.RasterizerState = TStaticRasterizerState<FM_Solid, CM_None>::GetRHI();
			GraphicsPSOInit.BlendState = TStaticBlendState<>::GetRHI();
			GraphicsPSOInit.DepthStencilState = TStaticDepthStencilState<false, CF_Always>::GetRHI();
			GraphicsPSOInit.PrimitiveType = PT_TriangleList;
			SetGraphicsPipelineState(RHICmdList, GraphicsPSOInit, 0);
			SetShaderParameters(RHICmdList, VertexShader, VertexShader.GetVertexShader(), VertexParameters);
			SetShaderParameters(RHICmdList, PixelShader, PixelShader.GetPixelShader(), PixelParameters);
			RHICmdList.SetStreamSource(0, VertexBuffer, 0);
			// Two triangles from six indices over four vertices, with one instance.
			RHICmdList.DrawIndexedPrimitive(IndexBuffer, 0, 0, 4, 0, 2, 1);
		}
		RHICmdList.EndRenderPass();
		// The second draw found the first one's pipeline.
		EXPECT_EQ(PipelineStateCache::GetNumGraphicsPipelines(), PipelinesBefore + 1);
		EXPECT_EQ(FRHITestControl::GetDrawCount(), 2);

		// The target leaves render-target state for the copy, and the GPU must be idle before Lock
		// returns the data.
		RHICmdList.Transition(FRHITransitionInfo(Target, ERHIAccess::RTV, ERHIAccess::CopySrc));
		FRHIGPUTextureReadback Readback(TEXT("Quad"));
		Readback.EnqueueCopy(RHICmdList, Target);
		RHICmdList.BlockUntilGPUIdle();
		int32 RowPitch = 0;
		const uint8* Pixels = static_cast<const uint8*>(Readback.Lock(RowPitch));
		ASSERT_NE(Pixels, nullptr);
		EXPECT_EQ(FRHITestControl::GetUsageErrorCount(), 0) << JoinLines(FRHITestControl::GetUsageErrors());
		// Colour times shade (1) times brightness (1.5).
		const int32 Expected[3] = {77, 153, 230};
		int32 NumWrong = 0;
		for (int32 Y = 0; Y < 16; ++Y)
		{
			for (int32 X = 0; X < 16; ++X)
			{
				// X is added before multiplying by 4 bytes, so RowPitch is taken as a count of
				// pixels, not bytes.
				const uint8* Pixel = Pixels + (Y * RowPitch + X) * 4;
				// Clip-space y points up: the upper right quarter of the image holds the quad.
				const bool bInside = X >= 8 && Y < 8;
				// Only red, green and blue are compared; alpha is not checked.
				for (int32 Channel = 0; Channel < 3; ++Channel)
				{
					const int32 Want = bInside ? Expected[Channel] : 0;
					if (std::abs(int32(Pixel[Channel]) - Want) > 2 && ++NumWrong <= 5)
					{
						ADD_FAILURE() << "pixel (" << X << ", " << Y << ") channel " << Channel << " is " << int32(Pixel[Channel]) << ", expected " << Want;
					}
				}
			}
		}
		Readback.Unlock();
		EXPECT_EQ(NumWrong, 0);
	}
} // namespace
