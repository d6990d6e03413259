/*
 * GPU tests of the RHI draw path that render into a 32 x 32 colour target with a depth target,
 * read the result back and judge every pixel against geometry worked out on the CPU. The fixture's
 * SetUp compiles two small HLSL stages and creates the vertex declaration and both targets. Each
 * test then calls BeginScene, MakePipeline (which copies the open pass's target formats), Bind and
 * a draw, and EndScene returns the read-back image. ExpectPixels runs a per-pixel judge and writes
 * PNG files only when something fails. The FRHITestControl counters (draws, usage errors, pass
 * splits) are checked as well, and tests call Reset to clear them before each case.
 */
#include "IImageWrapperModule.h"
#include "Misc/FileHelper.h"
#include "Modules/ModuleManager.h"
#include "RHIStaticStates.h"
#include "RHITestFixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace
{
	// Positions come in clip space; the colour is made from the other two attributes so that a wrong
	// vertex layout shows: (UV.x, UV.y, Normal.x / 2 + 1 / 2), times the pixel stage's tint.
	const char* VertexSource = R"(
[[vk::binding(0, 0)]] cbuffer VertexConstants
{
	float2 Offset;
};
struct FVertexOut
{
	float4 Position : SV_POSITION;
	float4 Color : COLOR0;
};
FVertexOut MainVS(float3 Position : ATTRIBUTE0, float4 Normal : ATTRIBUTE1, float2 UV : ATTRIBUTE2)
{
	FVertexOut Out;
	Out.Position = float4(Position.xy + Offset, Position.z, 1.0);
	Out.Color = float4(UV.x, UV.y, Normal.x * 0.5 + 0.5, 1.0);
	return Out;
}
)";

	// The cbuffer sits at set 0, binding 1 and holds 16 bytes. This pair matches the pixel binding
	// declared in SetUp and the second SetShaderUniformData call in Bind.
	const char* PixelSource = R"(
[[vk::binding(1, 0)]] cbuffer PixelConstants
{
	float4 Tint;
};
float4 MainPS(float4 Position : SV_POSITION, float4 Color : COLOR0) : SV_Target0
{
	return Color * Tint;
}
)";

	// The target is square. Pixel coordinates, clip-space mapping and read-back indexing all
	// derive from this one size.
	constexpr int32 ImageSize = 32;

	/** The vertex of the draws: float3 position, packed normal (4 signed bytes), float2. */
	struct FTestVertex
	{
		// Offsets 0, 12 and 16 of these fields must match the three FVertexElement offsets in
		// SetUp.
		float Position[3];
		int8 Normal[4];
		float UV[2];
	};
	// 12 + 4 + 8 bytes with no padding, so sizeof(FTestVertex) can serve as the stride of every
	// element.
	static_assert(sizeof(FTestVertex) == 24);

	// A point in pixel units, x to the right and y down from the top; the centre of pixel (X, Y)
	// is (X + 0.5, Y + 0.5).
	struct FPixelPoint
	{
		float X;
		float Y;
	};

	/** The colour a vertex gives its pixels, as RGB bytes. */
	struct FColourSpec
	{
		float U;
		float V;
		int8 NormalX;

		// Channel 2 assumes the packed normal reaches the shader as NormalX / 127. For example,
		// NormalX 0 gives 0.5 and lround(127.5) = 128, -127 gives 0, and 127 gives 255.
		// TriColour's U of 0.25 gives lround(63.75) = 64.
		uint8 Expected(int32 Channel) const
		{
			const float Value = Channel == 0 ? U : Channel == 1 ? V
																: float(NormalX) / 127.0f * 0.5f + 0.5f;
			return uint8(std::lround(Value * 255.0f));
		}
	};

	/** A vertex at pixel position P (rows from the top) of the 32 x 32 target, at depth Z (1 near, 0 far). */
	FTestVertex MakeVertex(FPixelPoint P, float Z, const FColourSpec& Colour)
	{
		// Maps pixel x in [0,32] to clip x in [-1,1] and flips y so that row 0 is clip +1. For
		// example, TriA (4,4) becomes (-0.75, 0.75).
		FTestVertex Vertex{};
		Vertex.Position[0] = P.X / ImageSize * 2.0f - 1.0f;
		Vertex.Position[1] = 1.0f - P.Y / ImageSize * 2.0f;
		Vertex.Position[2] = Z;
		// Only Normal.x reaches the colour; the other components are constants that the shader
		// ignores.
		Vertex.Normal[0] = Colour.NormalX;
		Vertex.Normal[1] = 0;
		Vertex.Normal[2] = 127;
		Vertex.Normal[3] = 0;
		Vertex.UV[0] = Colour.U;
		Vertex.UV[1] = Colour.V;
		return Vertex;
	}

	/** Signed distance in pixels of point P from the line through A and B; positive on the right of A->B as seen on screen. */
	float EdgeDistance(FPixelPoint A, FPixelPoint B, FPixelPoint P)
	{
		// The sign is flipped so that, with y pointing down, points inside a triangle listed
		// clockwise on screen come out positive for all three edges. For example, A(4,4), B(28,4),
		// P(8,8): (4*0 - 4*24) / 24 * -1 = 4.
		const float Dx = B.X - A.X;
		const float Dy = B.Y - A.Y;
		return ((P.X - A.X) * Dy - (P.Y - A.Y) * Dx) / std::sqrt(Dx * Dx + Dy * Dy) * -1.0f;
	}

	/** Distance of P from the segment AB. */
	float SegmentDistance(FPixelPoint A, FPixelPoint B, FPixelPoint P)
	{
		// T is the projection of P onto AB, clamped to [0,1], so points beyond either end measure
		// to that endpoint.
		const float Dx = B.X - A.X;
		const float Dy = B.Y - A.Y;
		const float T = std::clamp(((P.X - A.X) * Dx + (P.Y - A.Y) * Dy) / (Dx * Dx + Dy * Dy), 0.0f, 1.0f);
		return std::hypot(P.X - (A.X + T * Dx), P.Y - (A.Y + T * Dy));
	}

	/** Read-back pixels of the target, RGBA rows from the top. */
	struct FImage
	{
		// Four bytes (RGBA) per pixel. At does no clamping of its own, so callers that probe
		// around a point clamp X and Y themselves.
		std::vector<uint8> Pixels;
		const uint8* At(int32 X, int32 Y) const { return &Pixels[size_t(Y * ImageSize + X) * 4]; }
	};

	// The clear colour 0.1 set in SetUp: 0.1 * 255 = 25.5, which rounds to 26 or 25, hence the
	// tolerance of 2 in IsClear.
	const uint8 ClearRgb[3] = {26, 26, 26};

	bool IsClear(const uint8* Pixel)
	{
		// Alpha is not compared; only the three colour channels are judged.
		return std::abs(Pixel[0] - ClearRgb[0]) <= 2 && std::abs(Pixel[1] - ClearRgb[1]) <= 2 && std::abs(Pixel[2] - ClearRgb[2]) <= 2;
	}

	bool IsColour(const uint8* Pixel, const FColourSpec& Colour)
	{
		for (int32 Channel = 0; Channel < 3; ++Channel)
		{
			// Conversions to 8 bits may round either way.
			if (std::abs(int32(Pixel[Channel]) - int32(Colour.Expected(Channel))) > 2)
			{
				return false;
			}
		}
		return true;
	}

	// The fixture's resources are created once per test in SetUp and shared by every pipeline the
	// test makes. A test may replace PixelShader before calling MakePipeline.
	class RHIDrawTest : public FRHIGpuTest
	{
	protected:
		void SetUp() override
		{
			FRHIGpuTest::SetUp();
			// A skipped run (no GPU) or a failed base setup leaves every resource null, and the
			// test body is not run against them.
			if (IsSkipped() || HasFatalFailure())
			{
				return;
			}
			std::string Error;
			const TArray<uint8> VertexCode = CompileTestHlsl(VertexSource, ETestShaderStage::Vertex, "MainVS", Error);
			// ASSERT in SetUp stops this test here, so later steps never see a null shader.
			ASSERT_GT(VertexCode.Num(), 0) << Error;
			const TArray<uint8> PixelCode = CompileTestHlsl(PixelSource, ETestShaderStage::Pixel, "MainPS", Error);
			ASSERT_GT(PixelCode.Num(), 0) << Error;
			TArray<FRHIShaderBinding> VertexBindings;
			// Set 0, binding 0, 8 bytes: the float2 Offset cbuffer of the vertex stage.
			VertexBindings.Add(FRHIShaderBinding{0, 0, ERHIBindingKind::UniformBuffer, PF_Unknown, 8});
			TArray<FRHIVertexShaderInput> Inputs;
			Inputs.Add(FRHIVertexShaderInput{0, 0, false});
			Inputs.Add(FRHIVertexShaderInput{1, 1, false});
			Inputs.Add(FRHIVertexShaderInput{2, 2, false});
			VertexShader = RHICreateVertexShader(VertexCode, TEXT("MainVS"), VertexBindings, Inputs);
			TArray<FRHIShaderBinding> PixelBindings;
			PixelBindings.Add(FRHIShaderBinding{0, 1, ERHIBindingKind::UniformBuffer, PF_Unknown, 16});
			PixelShader = RHICreatePixelShader(PixelCode, TEXT("MainPS"), PixelBindings);
			FVertexDeclarationElementList Elements;
			// Stream 0 for all three elements, each at its FTestVertex offset, with attribute
			// indices 0, 1 and 2 feeding ATTRIBUTE0 to ATTRIBUTE2 of MainVS.
			Elements.Add(FVertexElement(0, 0, VET_Float3, 0, sizeof(FTestVertex)));
			Elements.Add(FVertexElement(0, 12, VET_PackedNormal, 1, sizeof(FTestVertex)));
			Elements.Add(FVertexElement(0, 16, VET_Float2, 2, sizeof(FTestVertex)));
			Declaration = RHICreateVertexDeclaration(Elements);
			Colour = RHICreateTexture(FRHITextureCreateDesc::Create2D(TEXT("SceneColour"), ImageSize, ImageSize, PF_R8G8B8A8)
										  .SetFlags(TexCreate_RenderTargetable)
										  .SetClearValue(FClearValueBinding(FLinearColor(0.1f, 0.1f, 0.1f, 1.0f))));
			// Depth clears to DepthFar. With the inverted depth used here that is 0, so any Z in
			// (0,1] passes the first time a pixel is drawn.
			Depth = RHICreateTexture(FRHITextureCreateDesc::Create2D(TEXT("SceneDepth"), ImageSize, ImageSize, PF_DepthStencil)
										 .SetFlags(TexCreate_DepthStencilTargetable)
										 .SetClearValue(FClearValueBinding::DepthFar));
			ASSERT_TRUE(VertexShader && PixelShader && Declaration && Colour && Depth) << JoinLines(FRHITestControl::GetUsageErrors());
		}

		/** A vertex buffer ready for drawing (in VertexOrIndexBuffer). */
		static FBufferRHIRef MakeVertexBuffer(const std::vector<FTestVertex>& Vertices)
		{
			TResourceArray<FTestVertex> Data;
			Data.Append(Vertices.data(), int32(Vertices.size()));
			FRHIResourceCreateInfo CreateInfo(TEXT("Vertices"), &Data);
			// The buffer is created with its data and already in VertexOrIndexBuffer, so draws can
			// read it without a transition; MisusedDrawsAreRefused shows a buffer in CopyDest
			// being refused.
			return RHICreateBuffer(uint32(Vertices.size() * sizeof(FTestVertex)), BUF_VertexBuffer | BUF_Static, sizeof(FTestVertex), ERHIAccess::VertexOrIndexBuffer, CreateInfo);
		}

		static FBufferRHIRef MakeIndexBuffer(const std::vector<uint32>& Indices)
		{
			TResourceArray<uint32> Data;
			Data.Append(Indices.data(), int32(Indices.size()));
			FRHIResourceCreateInfo CreateInfo(TEXT("Indices"), &Data);
			// A stride of 4 makes these 32-bit indices.
			return RHICreateBuffer(uint32(Indices.size() * 4), BUF_IndexBuffer | BUF_Static, 4, ERHIAccess::VertexOrIndexBuffer, CreateInfo);
		}

		/** A pipeline for the open render pass. */
		FGraphicsPipelineStateRHIRef MakePipeline(FRHIRasterizerState* Rasterizer, EPrimitiveType PrimitiveType = PT_TriangleList)
		{
			FGraphicsPipelineStateInitializer GraphicsPSOInit;
			// The render target formats come from the pass that is currently open, so this must be
			// called after BeginScene. A pipeline used under a pass with other targets is reported
			// as a usage error.
			FRHICommandListImmediate::Get().ApplyCachedRenderTargets(GraphicsPSOInit);
			GraphicsPSOInit.BoundShaderState.VertexDeclarationRHI = Declaration;
			GraphicsPSOInit.BoundShaderState.VertexShaderRHI = VertexShader;
			GraphicsPSOInit.BoundShaderState.PixelShaderRHI = PixelShader;
			GraphicsPSOInit.RasterizerState = Rasterizer;
			// Depth writes are on and the compare passes on equal depth, so a later draw at the
			// same Z still overwrites a pixel; EveryDrawOfAPass relies on this.
			GraphicsPSOInit.DepthStencilState = TStaticDepthStencilState<true, CF_DepthNearOrEqual>::GetRHI();
			GraphicsPSOInit.BlendState = TStaticBlendState<>::GetRHI();
			GraphicsPSOInit.PrimitiveType = PrimitiveType;
			return RHICreateGraphicsPipelineState(GraphicsPSOInit);
		}

		void BeginScene()
		{
			// Clears colour and depth on every call, so each case in a loop starts from a blank
			// image.
			FRHICommandListImmediate::Get().BeginRenderPass(FRHIRenderPassInfo(Colour, ERenderTargetActions::Clear_Store, Depth,
																EDepthStencilTargetActions::ClearDepthStencil_StoreDepthStencil),
				TEXT("Scene"));
		}

		/** Selects the pipeline and its constants. */
		static void Bind(FRHIGraphicsPipelineState* Pipeline, FRHIBuffer* Vertices, float OffsetX = 0.0f, float OffsetY = 0.0f, const float* Tint = nullptr)
		{
			// The default tint leaves the vertex colour unchanged. A caller's Tint must point at
			// four floats, because 16 bytes are read.
			static const float White[4] = {1.0f, 1.0f, 1.0f, 1.0f};
			const float Offset[2] = {OffsetX, OffsetY};
			FRHICommandListImmediate& RHICmdList = FRHICommandListImmediate::Get();
			// The pipeline is set before the stream and constants. Vertices may be null, and the
			// misuse test passes null on purpose.
			RHICmdList.SetGraphicsPipelineState(Pipeline);
			RHICmdList.SetStreamSource(0, Vertices, 0);
			RHICmdList.SetShaderUniformData(0, 0, Offset, sizeof(Offset));
			RHICmdList.SetShaderUniformData(0, 1, Tint ? Tint : White, 16);
		}

		/** Ends the pass and reads the colour target back. */
		FImage EndScene()
		{
			FRHICommandListImmediate& RHICmdList = FRHICommandListImmediate::Get();
			RHICmdList.EndRenderPass();
			// The target goes to CopySrc for the copy and back to RTV afterwards, so the next
			// BeginScene finds it in its render-target state.
			RHICmdList.Transition(FRHITransitionInfo(Colour, ERHIAccess::RTV, ERHIAccess::CopySrc));
			FRHIGPUTextureReadback Readback(TEXT("Scene"));
			Readback.EnqueueCopy(RHICmdList, Colour);
			RHICmdList.Transition(FRHITransitionInfo(Colour, ERHIAccess::CopySrc, ERHIAccess::RTV));
			// Waits for the GPU so that the copy has finished before Lock reads it.
			RHICmdList.BlockUntilGPUIdle();
			FImage Image;
			int32 RowPitch = 0;
			if (const uint8* Data = static_cast<const uint8*>(Readback.Lock(RowPitch)))
			{
				// Compared with ImageSize rather than ImageSize * 4, so Lock reports the pitch in
				// pixels.
				EXPECT_EQ(RowPitch, ImageSize);
				Image.Pixels.assign(Data, Data + ImageSize * ImageSize * 4);
				Readback.Unlock();
			}
			// If Lock fails the image stays empty, this expectation fails once, and ExpectPixels
			// then returns early instead of flagging every pixel.
			EXPECT_EQ(Image.Pixels.size(), size_t(ImageSize * ImageSize * 4));
			return Image;
		}

		/**
		 * Checks every pixel with Judge (true: as expected). On failure the image and a mask of the wrong
		 * pixels (red) are left as PNG files in FailedImages/ for a person to look at.
		 */
		static void ExpectPixels(const FImage& Image, const char* Label, const std::function<bool(int32 X, int32 Y, const uint8* Pixel)>& Judge)
		{
			// An empty image has already been reported by EndScene.
			if (Image.Pixels.empty())
			{
				return;
			}
			std::vector<uint8> Mask(Image.Pixels.size(), 0);
			int32 NumWrong = 0;
			for (int32 Y = 0; Y < ImageSize; ++Y)
			{
				for (int32 X = 0; X < ImageSize; ++X)
				{
					uint8* MaskPixel = &Mask[size_t(Y * ImageSize + X) * 4];
					// The mask is opaque everywhere: black where the pixel is right, red where it
					// is wrong.
					MaskPixel[3] = 255;
					if (Judge(X, Y, Image.At(X, Y)))
					{
						continue;
					}
					MaskPixel[0] = 255;
					// Only the first five wrong pixels are listed, so one bad draw does not flood
					// the log.
					if (++NumWrong <= 5)
					{
						const uint8* Pixel = Image.At(X, Y);
						ADD_FAILURE() << Label << ": pixel (" << X << ", " << Y << ") is " << int32(Pixel[0]) << " " << int32(Pixel[1]) << " " << int32(Pixel[2]);
					}
				}
			}
			// gtest evaluates a streamed message only when the expectation fails, so the PNG files
			// are written only for failing images.
			EXPECT_EQ(NumWrong, 0) << Label << ": images left in " << SaveFailureImages(Label, Image.Pixels, Mask);
		}

		static std::string SaveFailureImages(const char* Label, const std::vector<uint8>& Pixels, const std::vector<uint8>& Mask)
		{
			const testing::TestInfo* Info = testing::UnitTest::GetInstance()->current_test_info();
			// For example, the label "near first" gives
			// RHIDrawTest.TheNearerSurfaceWinsWhicheverIsDrawnFirst.near_first, because every
			// character other than letters, digits and '.' becomes '_'.
			std::string Stem = std::string(Info->test_suite_name()) + "." + Info->name() + "." + Label;
			std::replace_if(
				Stem.begin(), Stem.end(), [](char C) { return !std::isalnum(static_cast<unsigned char>(C)) && C != '.'; }, '_');
			const std::filesystem::path Directory = std::filesystem::absolute("FailedImages");
			std::filesystem::create_directories(Directory);
			IImageWrapperModule& ImageWrapperModule = FModuleManager::LoadModuleChecked<IImageWrapperModule>(TEXT("ImageWrapper"));
			for (const auto& [Suffix, Data] : {std::pair<const char*, const std::vector<uint8>*>{".png", &Pixels}, {".wrong.png", &Mask}})
			{
				TSharedPtr<IImageWrapper> Png = ImageWrapperModule.CreateImageWrapper(EImageFormat::PNG);
				// If SetRaw refuses the data, that file is skipped without any report of its own.
				if (Png->SetRaw(Data->data(), int64(Data->size()), ImageSize, ImageSize, ERGBFormat::RGBA, 8))
				{
					FFileHelper::SaveArrayToFile(Png->GetCompressed(), *FromUTF8(((Directory / Stem).string() + Suffix).c_str()));
				}
			}
			// Returns one path pattern that names both files.
			return (Directory / Stem).string() + "{.png,.wrong.png}";
		}

		FVertexShaderRHIRef VertexShader;
		FPixelShaderRHIRef PixelShader;
		FVertexDeclarationRHIRef Declaration;
		FTextureRHIRef Colour;
		FTextureRHIRef Depth;
	};

	// A right triangle over the upper left of the target, its vertices running clockwise on screen:
	//   A(4,4) ---- B(28,4)
	//     |       /
	//     |     /
	//   C(4,28)
	const FPixelPoint TriA{4.0f, 4.0f};
	// Clockwise on screen, so EdgeDistance is positive inside the triangle for all three edges.
	const FPixelPoint TriB{28.0f, 4.0f};
	const FPixelPoint TriC{4.0f, 28.0f};
	// The expected RGB is (64, 128, 128): U 0.25, V 0.5, and NormalX 0 maps to 0.5.
	const FColourSpec TriColour{0.25f, 0.5f, 0};

	/** Whether pixel (X, Y)'s centre lies inside ABC by more than Margin pixels (positive), or outside by more (negative). */
	int32 ClassifyTriangle(int32 X, int32 Y, float Margin)
	{
		// Pixel centres are judged, not pixel corners.
		const FPixelPoint Centre{X + 0.5f, Y + 0.5f};
		const float Distances[3] = {EdgeDistance(TriA, TriB, Centre), EdgeDistance(TriB, TriC, Centre), EdgeDistance(TriC, TriA, Centre)};
		const float Nearest = std::min({Distances[0], Distances[1], Distances[2]});
		// The nearest edge decides the class. Pixels within Margin of any edge return 0, and
		// callers accept whatever colour those pixels have.
		return Nearest > Margin ? 1 : Nearest < -Margin ? -1
														: 0;
	}

	TEST_F(RHIDrawTest, ATriangleCoversThePixelsInsideItAndNoOthers)
	{
		// All three vertices share depth 0.5 and one colour, so only coverage is under test.
		FBufferRHIRef Vertices = MakeVertexBuffer({MakeVertex(TriA, 0.5f, TriColour), MakeVertex(TriB, 0.5f, TriColour), MakeVertex(TriC, 0.5f, TriColour)});
		BeginScene();
		// CM_None, so the winding of the triangle cannot hide it.
		FGraphicsPipelineStateRHIRef Pipeline = MakePipeline(TStaticRasterizerState<FM_Solid, CM_None>::GetRHI());
		ASSERT_TRUE(Pipeline) << JoinLines(FRHITestControl::GetUsageErrors());
		Bind(Pipeline, Vertices);
		// Base vertex 0, one triangle, one instance.
		FRHICommandListImmediate::Get().DrawPrimitive(0, 1, 1);
		const FImage Image = EndScene();
		EXPECT_EQ(FRHITestControl::GetDrawCount(), 1);
		EXPECT_EQ(FRHITestControl::GetUsageErrorCount(), 0) << JoinLines(FRHITestControl::GetUsageErrors());
		int32 NumInside = 0;
		ExpectPixels(Image, "coverage", [&NumInside](int32 X, int32 Y, const uint8* Pixel) {
			const int32 Class = ClassifyTriangle(X, Y, 0.75f);
			NumInside += Class > 0;
			return Class > 0 ? IsColour(Pixel, TriColour) : Class < 0 ? IsClear(Pixel)
																	  : true;
		});
		// Half of a 24-pixel square, less the uncertain rim.
		EXPECT_GT(NumInside, 200);
	}

	TEST_F(RHIDrawTest, TheNearerSurfaceWinsWhicheverIsDrawnFirst)
	{
		// Two squares overlapping in the middle; the red one is nearer (inverted depth: 0.8 > 0.3).
		//   +------+            red   (4,4)-(20,20) at depth 0.8
		//   |  +---+---+        green (12,12)-(28,28) at depth 0.3
		//   +--+---+   |
		//      +-------+
		const FColourSpec Red{1.0f, 0.0f, -127};
		// NormalX -127 drives the blue channel to 0, so the expected pixels are pure red (255,0,0)
		// and pure green (0,255,0).
		const FColourSpec Green{0.0f, 1.0f, -127};
		auto Square = [](float MinXY, float MaxXY, float Z, const FColourSpec& Spec) {
			return std::vector<FTestVertex>{MakeVertex({MinXY, MinXY}, Z, Spec), MakeVertex({MaxXY, MinXY}, Z, Spec), MakeVertex({MaxXY, MaxXY}, Z, Spec),
				MakeVertex({MinXY, MaxXY}, Z, Spec)};
		};
		std::vector<FTestVertex> Both = Square(4.0f, 20.0f, 0.8f, Red);
		const std::vector<FTestVertex> Far = Square(12.0f, 28.0f, 0.3f, Green);
		Both.insert(Both.end(), Far.begin(), Far.end());
		FBufferRHIRef Vertices = MakeVertexBuffer(Both);
		// One index list serves both squares: two triangles over local vertices 0 to 3.
		FBufferRHIRef Indices = MakeIndexBuffer({0, 1, 2, 0, 2, 3});
		for (const bool bNearFirst : {true, false})
		{
			SCOPED_TRACE(bNearFirst ? "near drawn first" : "far drawn first");
			BeginScene();
			FGraphicsPipelineStateRHIRef Pipeline = MakePipeline(TStaticRasterizerState<FM_Solid, CM_None>::GetRHI());
			ASSERT_TRUE(Pipeline);
			Bind(Pipeline, Vertices);
			FRHICommandListImmediate& RHICmdList = FRHICommandListImmediate::Get();
			// The second square's vertices are reached through the base vertex index.
			for (const int32 BaseVertex : bNearFirst ? std::vector<int32>{0, 4} : std::vector<int32>{4, 0})
			{
				// The arguments are base vertex, first instance 0, 4 vertices, start index 0, 2
				// triangles and 1 instance. A base vertex of 4 turns indices 0 to 3 into the green
				// square's vertices 4 to 7.
				RHICmdList.DrawIndexedPrimitive(Indices, BaseVertex, 0, 4, 0, 2, 1);
			}
			const FImage Image = EndScene();
			EXPECT_EQ(FRHITestControl::GetUsageErrorCount(), 0) << JoinLines(FRHITestControl::GetUsageErrors());
			ExpectPixels(Image, bNearFirst ? "near first" : "far first", [&](int32 X, int32 Y, const uint8* Pixel) {
				// The squares' edges lie between pixels, so every pixel centre is clearly in or out.
				auto Within = [X, Y](int32 Min, int32 Max) { return X >= Min && X < Max && Y >= Min && Y < Max; };
				// The red square is tested first, so the overlap from 12 to 20 must be red in both
				// draw orders.
				if (Within(4, 20))
				{
					return IsColour(Pixel, Red);
				}
				if (Within(12, 28))
				{
					return IsColour(Pixel, Green);
				}
				return IsClear(Pixel);
			});
		}
	}

	TEST_F(RHIDrawTest, CullModesDropTrianglesByTheirWindingOnScreen)
	{
		// The triangle ABC runs clockwise on screen; ACB is the same triangle counter-clockwise.
		struct FCase
		{
			const char* Name;
			bool bClockwise;
			FRHIRasterizerState* Rasterizer;
			bool bDrawn;
		};
		// CM_CW drops triangles that are clockwise on screen and CM_CCW drops counter-clockwise
		// ones; CM_None keeps both.
		const FCase Cases[] = {
			{"clockwise, CM_None", true, TStaticRasterizerState<FM_Solid, CM_None>::GetRHI(), true},
			{"clockwise, CM_CW", true, TStaticRasterizerState<FM_Solid, CM_CW>::GetRHI(), false},
			{"clockwise, CM_CCW", true, TStaticRasterizerState<FM_Solid, CM_CCW>::GetRHI(), true},
			{"counter-clockwise, CM_None", false, TStaticRasterizerState<FM_Solid, CM_None>::GetRHI(), true},
			{"counter-clockwise, CM_CW", false, TStaticRasterizerState<FM_Solid, CM_CW>::GetRHI(), true},
			{"counter-clockwise, CM_CCW", false, TStaticRasterizerState<FM_Solid, CM_CCW>::GetRHI(), false},
		};
		for (const FCase& Case : Cases)
		{
			SCOPED_TRACE(Case.Name);
			// Clears the counters so that each case's usage-error count covers only its own draw.
			FRHITestControl::Reset();
			const FTestVertex B = MakeVertex(TriB, 0.5f, TriColour);
			const FTestVertex C = MakeVertex(TriC, 0.5f, TriColour);
			// Swapping B and C reverses the winding while covering the same pixels, so
			// ClassifyTriangle applies to both orders.
			FBufferRHIRef Vertices = MakeVertexBuffer({MakeVertex(TriA, 0.5f, TriColour), Case.bClockwise ? B : C, Case.bClockwise ? C : B});
			BeginScene();
			FGraphicsPipelineStateRHIRef Pipeline = MakePipeline(Case.Rasterizer);
			ASSERT_TRUE(Pipeline);
			Bind(Pipeline, Vertices);
			FRHICommandListImmediate::Get().DrawPrimitive(0, 1, 1);
			const FImage Image = EndScene();
			EXPECT_EQ(FRHITestControl::GetUsageErrorCount(), 0) << JoinLines(FRHITestControl::GetUsageErrors());
			ExpectPixels(Image, Case.Name, [&Case](int32 X, int32 Y, const uint8* Pixel) {
				const int32 Class = ClassifyTriangle(X, Y, 0.75f);
				// Only the clear interior differs between cases. The rim is never judged, and
				// pixels outside must stay clear whether or not the triangle was drawn.
				return Class > 0 ? (Case.bDrawn ? IsColour(Pixel, TriColour) : IsClear(Pixel)) : Class < 0 ? IsClear(Pixel)
																										   : true;
			});
		}
	}

	TEST_F(RHIDrawTest, WireframeDrawsOnlyTheEdges)
	{
		FBufferRHIRef Vertices = MakeVertexBuffer({MakeVertex(TriA, 0.5f, TriColour), MakeVertex(TriB, 0.5f, TriColour), MakeVertex(TriC, 0.5f, TriColour)});
		BeginScene();
		FGraphicsPipelineStateRHIRef Pipeline = MakePipeline(TStaticRasterizerState<FM_Wireframe, CM_None>::GetRHI());
		ASSERT_TRUE(Pipeline) << JoinLines(FRHITestControl::GetUsageErrors());
		Bind(Pipeline, Vertices);
		FRHICommandListImmediate::Get().DrawPrimitive(0, 1, 1);
		const FImage Image = EndScene();
		EXPECT_EQ(FRHITestControl::GetUsageErrorCount(), 0) << JoinLines(FRHITestControl::GetUsageErrors());
		const FPixelPoint Corners[3] = {TriA, TriB, TriC};
		auto NearestEdge = [&Corners](int32 X, int32 Y) {
			const FPixelPoint Centre{X + 0.5f, Y + 0.5f};
			// A starting value larger than any distance within the target.
			float Nearest = 1e9f;
			for (int32 Edge = 0; Edge < 3; ++Edge)
			{
				Nearest = std::min(Nearest, SegmentDistance(Corners[Edge], Corners[(Edge + 1) % 3], Centre));
			}
			return Nearest;
		};
		ExpectPixels(Image, "wireframe", [&NearestEdge](int32 X, int32 Y, const uint8* Pixel) {
			// Drawn pixels lie on an edge; the inside and the outside stay clear.
			return NearestEdge(X, Y) <= 1.5f ? (IsColour(Pixel, TriColour) || IsClear(Pixel)) : IsClear(Pixel);
		});
		// Each edge is drawn along its length: every fifth of it has a drawn pixel within one pixel.
		for (int32 Edge = 0; Edge < 3; ++Edge)
		{
			const FPixelPoint From = Corners[Edge];
			const FPixelPoint To = Corners[(Edge + 1) % 3];
			for (float T : {0.1f, 0.3f, 0.5f, 0.7f, 0.9f})
			{
				// For example, edge 0 (A to B) at T 0.5 probes around (16, 4).
				const int32 X = int32(From.X + (To.X - From.X) * T);
				const int32 Y = int32(From.Y + (To.Y - From.Y) * T);
				bool bFound = false;
				for (int32 Dy = -1; Dy <= 1; ++Dy)
				{
					for (int32 Dx = -1; Dx <= 1; ++Dx)
					{
						// Clamping keeps the 3 x 3 probe inside the image near the corners.
						const int32 Px = std::clamp(X + Dx, 0, ImageSize - 1);
						const int32 Py = std::clamp(Y + Dy, 0, ImageSize - 1);
						bFound |= IsColour(Image.At(Px, Py), TriColour);
					}
				}
				EXPECT_TRUE(bFound) << "edge " << Edge << " has no line near (" << X << ", " << Y << ")";
			}
		}
	}

	TEST_F(RHIDrawTest, ALineListDrawsItsSegments)
	{
		// A horizontal line across row 20 and a vertical one down column 8.
		const FColourSpec Blue{0.0f, 0.0f, 127};
		// The endpoints sit on pixel centres, so row 20 and column 8 run exactly through centres
		// at y 20.5 and x 8.5.
		const FPixelPoint Lines[4] = {{2.5f, 20.5f}, {29.5f, 20.5f}, {8.5f, 2.5f}, {8.5f, 29.5f}};
		std::vector<FTestVertex> LineVertices;
		for (const FPixelPoint& Point : Lines)
		{
			LineVertices.push_back(MakeVertex(Point, 0.5f, Blue));
		}
		FBufferRHIRef Vertices = MakeVertexBuffer(LineVertices);
		BeginScene();
		FGraphicsPipelineStateRHIRef Pipeline = MakePipeline(TStaticRasterizerState<FM_Solid, CM_None>::GetRHI(), PT_LineList);
		ASSERT_TRUE(Pipeline);
		Bind(Pipeline, Vertices);
		// Two primitives of a line list, each taking two vertices.
		FRHICommandListImmediate::Get().DrawPrimitive(0, 2, 1);
		const FImage Image = EndScene();
		EXPECT_EQ(FRHITestControl::GetUsageErrorCount(), 0) << JoinLines(FRHITestControl::GetUsageErrors());
		int32 NumOnLines = 0;
		ExpectPixels(Image, "lines", [&](int32 X, int32 Y, const uint8* Pixel) {
			const FPixelPoint Centre{X + 0.5f, Y + 0.5f};
			const float Nearest = std::min(SegmentDistance(Lines[0], Lines[1], Centre), SegmentDistance(Lines[2], Lines[3], Centre));
			// Only centres on a line and away from the ends (X and Y from 4 to 28) must be blue
			// (0,0,255); pixels at the ends are not held to either colour.
			if (Nearest < 0.25f && X > 3 && X < 29 && Y > 3 && Y < 29)
			{
				++NumOnLines;
				return IsColour(Pixel, Blue);
			}
			// Near a line any colour is accepted; farther away the pixel must be clear.
			return Nearest <= 1.0f || IsClear(Pixel);
		});
		// The strict region holds 25 pixels of row 20 plus 25 of column 8, less the shared pixel
		// (8,20): 49.
		EXPECT_GT(NumOnLines, 40);
	}

	TEST_F(RHIDrawTest, EveryDrawOfAPassSplitAcrossSubmissionsKeepsItsConstants)
	{
		// 1100 draws, each filling one pixel through its own offset and tint: more than one descriptor
		// pool holds, so the pass is split; what the first part drew must survive into the second.
		constexpr int32 NumDraws = 1100;
		// U = V = 1 and NormalX 127 give the colour (1,1,1), so each pixel shows its draw's tint
		// exactly.
		const FColourSpec White{1.0f, 1.0f, 127};
		// One pixel is 2 / 32 = 0.0625 in clip units. The vertices below cover pixel (0,0), and
		// the offset moves them to the target pixel.
		const float Pixel = 2.0f / ImageSize;
		FBufferRHIRef Vertices = MakeVertexBuffer({MakeVertex({0.0f, 0.0f}, 0.5f, White), MakeVertex({1.0f, 0.0f}, 0.5f, White), MakeVertex({1.0f, 1.0f}, 0.5f, White),
			MakeVertex({0.0f, 0.0f}, 0.5f, White), MakeVertex({1.0f, 1.0f}, 0.5f, White), MakeVertex({0.0f, 1.0f}, 0.5f, White)});
		// Tints cycle with periods 7, 11 and 13, so neighbouring draws differ. For example, draw
		// 1030 gives about (1/6, 0.7, 0.25), or RGB (43, 179, 64).
		auto TintOf = [](int32 Draw, float* OutTint) {
			OutTint[0] = float(Draw % 7) / 6.0f;
			OutTint[1] = float(Draw % 11) / 10.0f;
			OutTint[2] = float(Draw % 13) / 12.0f;
			OutTint[3] = 1.0f;
		};
		BeginScene();
		FGraphicsPipelineStateRHIRef Pipeline = MakePipeline(TStaticRasterizerState<FM_Solid, CM_None>::GetRHI());
		ASSERT_TRUE(Pipeline);
		// The reset comes after the pipeline is made and before the loop, so the draw and split
		// counts cover only these draws.
		FRHITestControl::Reset();
		for (int32 Draw = 0; Draw < NumDraws; ++Draw)
		{
			// Later draws land on earlier pixels again (1100 > 1024), at a depth that still passes.
			const int32 Target = Draw % (ImageSize * ImageSize);
			float Tint[4];
			TintOf(Draw, Tint);
			// Pixel rows go down while clip y goes up, hence the negated Y offset.
			Bind(Pipeline, Vertices, float(Target % ImageSize) * Pixel, -float(Target / ImageSize) * Pixel, Tint);
			FRHICommandListImmediate::Get().DrawPrimitive(0, 2, 1);
		}
		// Checked before EndScene, while the pass that should have split is still open.
		EXPECT_GE(FRHITestControl::GetRenderPassSplitCount(), 1) << "the pass was never split, so the case tests nothing";
		const FImage Image = EndScene();
		EXPECT_EQ(FRHITestControl::GetDrawCount(), NumDraws);
		EXPECT_EQ(FRHITestControl::GetUsageErrorCount(), 0) << JoinLines(FRHITestControl::GetUsageErrors());
		ExpectPixels(Image, "one pixel per draw", [&](int32 X, int32 Y, const uint8* Got) {
			const int32 Target = Y * ImageSize + X;
			// Pixels 0 to 75 are drawn twice, so the second draw wins. For example, pixel 6 shows
			// draw 1030 because 6 + 1024 < 1100, while pixel 100 shows draw 100.
			const int32 LastDraw = Target + (Target + ImageSize * ImageSize < NumDraws ? ImageSize * ImageSize : 0);
			float Tint[4];
			TintOf(LastDraw, Tint);
			for (int32 Channel = 0; Channel < 3; ++Channel)
			{
				if (std::abs(int32(Got[Channel]) - int32(std::lround(Tint[Channel] * 255.0f))) > 2)
				{
					return false;
				}
			}
			return true;
		});
	}

	TEST_F(RHIDrawTest, MisusedDrawsAreRefused)
	{
		FRHICommandListImmediate& RHICmdList = FRHICommandListImmediate::Get();
		FBufferRHIRef Vertices = MakeVertexBuffer({MakeVertex(TriA, 0.5f, TriColour), MakeVertex(TriB, 0.5f, TriColour), MakeVertex(TriC, 0.5f, TriColour)});
		// 18 floats are 72 bytes, room for three vertices at stride 24, but the buffer is created
		// in CopyDest rather than VertexOrIndexBuffer.
		FBufferRHIRef NotYetVertices = MakeBuffer(std::vector<float>(18, 0.0f), BUF_VertexBuffer, ERHIAccess::CopyDest, TEXT("NotYetVertices"), sizeof(FTestVertex));

		// Outside a pass: no pipeline can be set and nothing drawn.
		FRHITestControl::Reset();
		RHICmdList.DrawPrimitive(0, 1, 1);
		EXPECT_TRUE(AnyLineContains(FRHITestControl::GetUsageErrors(), "DrawPrimitive outside a render pass")) << JoinLines(FRHITestControl::GetUsageErrors());

		BeginScene();
		FGraphicsPipelineStateRHIRef Pipeline = MakePipeline(TStaticRasterizerState<FM_Solid, CM_None>::GetRHI());
		ASSERT_TRUE(Pipeline);
		struct FCase
		{
			const char* Name;
			std::function<void()> Record;
			const char* ExpectedError;
		};
		// Order matters: "no pipeline" must run before any case sets a pipeline in this pass.
		const FCase Cases[] = {
			{"no pipeline", [&]() { RHICmdList.DrawPrimitive(0, 1, 1); }, "DrawPrimitive without a graphics pipeline"},
			{"no vertex stream", [&]() {
				 Bind(Pipeline, nullptr);
				 RHICmdList.DrawPrimitive(0, 1, 1);
			 },
				"DrawPrimitive of 'MainVS+MainPS': vertex stream 0 is not set"},
			{"a vertex buffer in the wrong state", [&]() {
				 Bind(Pipeline, NotYetVertices);
				 RHICmdList.DrawPrimitive(0, 1, 1);
			 },
				"Buffer 'NotYetVertices' is in state CopyDest but a vertex stream needs VertexOrIndexBuffer"},
			{"constants missing", [&]() {
				 RHICmdList.SetGraphicsPipelineState(Pipeline);
				 RHICmdList.SetStreamSource(0, Vertices, 0);
				 RHICmdList.DrawPrimitive(0, 1, 1);
			 },
				"set 0 binding 0 (uniform buffer) is not bound"},
			{"indices past the end", [&]() {
				 // Start index 1 with one triangle reads indices 1 to 3, that is [1, 4), one past
				 // the three indices stored.
				 FBufferRHIRef Indices = MakeIndexBuffer({0, 1, 2});
				 Bind(Pipeline, Vertices);
				 RHICmdList.DrawIndexedPrimitive(Indices, 0, 0, 3, 1, 1, 1);
			 },
				"DrawIndexedPrimitive: indices [1, 4) run past the 3 of 'Indices'"},
		};
		for (const FCase& Case : Cases)
		{
			SCOPED_TRACE(Case.Name);
			FRHITestControl::Reset();
			Case.Record();
			// A refused draw is not counted, so zero draws shows that the refusal actually
			// happened.
			EXPECT_EQ(FRHITestControl::GetDrawCount(), 0);
			EXPECT_TRUE(AnyLineContains(FRHITestControl::GetUsageErrors(), Case.ExpectedError)) << JoinLines(FRHITestControl::GetUsageErrors());
		}
		// Ends the scene pass without reading it back; nothing was drawn.
		RHICmdList.EndRenderPass();

		// A pipeline made for other targets than the pass has.
		FRHITestControl::Reset();
		// A pass with the colour target only and no depth, while the pipeline was made for colour
		// and depth.
		RHICmdList.BeginRenderPass(FRHIRenderPassInfo(Colour, ERenderTargetActions::Load_Store), TEXT("ColourOnly"));
		RHICmdList.SetGraphicsPipelineState(Pipeline);
		RHICmdList.EndRenderPass();
		EXPECT_TRUE(AnyLineContains(FRHITestControl::GetUsageErrors(), "was made for other targets than render pass 'ColourOnly' has (1 colour, depth PF_Unknown)"))
			<< JoinLines(FRHITestControl::GetUsageErrors());

		// A declaration without an attribute the vertex shader reads.
		FRHITestControl::Reset();
		FVertexDeclarationElementList Elements;
		Elements.Add(FVertexElement(0, 0, VET_Float3, 0, sizeof(FTestVertex)));
		Elements.Add(FVertexElement(0, 16, VET_Float2, 2, sizeof(FTestVertex)));
		// The initializer is copied from the valid pipeline, so only the declaration differs, and
		// that declaration lacks the packed normal at offset 12.
		FGraphicsPipelineStateInitializer GraphicsPSOInit = Pipeline->GetInitializer();
		FVertexDeclarationRHIRef Partial = RHICreateVertexDeclaration(Elements);
		GraphicsPSOInit.BoundShaderState.VertexDeclarationRHI = Partial;
		EXPECT_FALSE(RHICreateGraphicsPipelineState(GraphicsPSOInit).IsValid());
		EXPECT_TRUE(AnyLineContains(FRHITestControl::GetUsageErrors(), "the vertex shader reads ATTRIBUTE1, which the vertex declaration lacks"))
			<< JoinLines(FRHITestControl::GetUsageErrors());
	}

	TEST_F(RHIDrawTest, ABufferAPixelShaderReadsMustBeInAPixelReadState)
	{
		// The pixel stage reads a typed buffer: SRVCompute is the wrong state, SRVGraphicsPixel the right one.
		const char* ReadingPixelSource = R"(
[[vk::binding(1, 0)]] cbuffer PixelConstants
{
	float4 Tint;
};
[[vk::binding(2, 0)]] Buffer<float> Scale;
float4 MainPS(float4 Position : SV_POSITION, float4 Color : COLOR0) : SV_Target0
{
	return Color * Tint * Scale[0];
}
)";
		std::string Error;
		const TArray<uint8> Code = CompileTestHlsl(ReadingPixelSource, ETestShaderStage::Pixel, "MainPS", Error);
		ASSERT_GT(Code.Num(), 0) << Error;
		TArray<FRHIShaderBinding> Bindings;
		Bindings.Add(FRHIShaderBinding{0, 1, ERHIBindingKind::UniformBuffer, PF_Unknown, 16});
		Bindings.Add(FRHIShaderBinding{0, 2, ERHIBindingKind::TypedSRV, PF_R32_FLOAT});
		// Replaces the fixture's pixel shader, so MakePipeline builds pipelines with this reading
		// stage.
		PixelShader = RHICreatePixelShader(Code, TEXT("MainPS"), Bindings);
		ASSERT_TRUE(PixelShader);
		// The buffer holds 1.0, so Scale[0] leaves the colour unchanged once the read is allowed.
		FBufferRHIRef Scale = MakeBuffer({1.0f}, BUF_ShaderResource, ERHIAccess::SRVCompute, TEXT("Scale"));
		// A stride of 4 bytes, one R32_FLOAT per element.
		FShaderResourceViewRHIRef ScaleSRV = RHICreateShaderResourceView(Scale, 4, PF_R32_FLOAT);
		FBufferRHIRef Vertices = MakeVertexBuffer({MakeVertex(TriA, 0.5f, TriColour), MakeVertex(TriB, 0.5f, TriColour), MakeVertex(TriC, 0.5f, TriColour)});
		FRHICommandListImmediate& RHICmdList = FRHICommandListImmediate::Get();
		for (const bool bRightState : {false, true})
		{
			SCOPED_TRACE(bRightState ? "SRVGraphicsPixel" : "SRVCompute");
			if (bRightState)
			{
				// The transition happens once, before the second pass, and the buffer stays in
				// SRVGraphicsPixel afterwards.
				RHICmdList.Transition(FRHITransitionInfo(Scale, ERHIAccess::SRVCompute, ERHIAccess::SRVGraphicsPixel));
			}
			FRHITestControl::Reset();
			BeginScene();
			FGraphicsPipelineStateRHIRef Pipeline = MakePipeline(TStaticRasterizerState<FM_Solid, CM_None>::GetRHI());
			ASSERT_TRUE(Pipeline);
			Bind(Pipeline, Vertices);
			// Set 0, binding 2, matching the TypedSRV binding declared above.
			RHICmdList.SetShaderResourceView(0, 2, ScaleSRV);
			RHICmdList.DrawPrimitive(0, 1, 1);
			const FImage Image = EndScene();
			EXPECT_EQ(FRHITestControl::GetDrawCount(), bRightState ? 1 : 0);
			if (!bRightState)
			{
				EXPECT_TRUE(AnyLineContains(FRHITestControl::GetUsageErrors(), "Buffer 'Scale' is in state SRVCompute but an SRV binding needs SRVGraphicsPixel"))
					<< JoinLines(FRHITestControl::GetUsageErrors());
				// The refused draw leaves only the clear colour, so the image is not judged in
				// this iteration.
				continue;
			}
			EXPECT_EQ(FRHITestControl::GetUsageErrorCount(), 0) << JoinLines(FRHITestControl::GetUsageErrors());
			// Pixel (8,8) lies 4 pixels inside edges AB and CA and well inside BC, so it must
			// carry TriColour.
			EXPECT_TRUE(IsColour(Image.At(8, 8), TriColour));
		}
	}
} // namespace
