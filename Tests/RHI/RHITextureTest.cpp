#include "RHITestFixture.h"

#include <string>

namespace
{
	class RHITextureTest : public FRHIGpuTest
	{
	protected:
		static FTextureRHIRef MakeColourTarget(const TCHAR* Name, ETextureCreateFlags ExtraFlags = TexCreate_None)
		{
			return RHICreateTexture(FRHITextureCreateDesc::Create2D(Name, 8, 8, PF_R8G8B8A8).SetFlags(TexCreate_RenderTargetable | ExtraFlags));
		}

		static FTextureRHIRef MakeDepthTarget(const TCHAR* Name)
		{
			return RHICreateTexture(FRHITextureCreateDesc::Create2D(Name, 8, 8, PF_DepthStencil).SetFlags(TexCreate_DepthStencilTargetable));
		}
	};

	TEST_F(RHITextureTest, TexturesAreMadeOrRefusedByShapeFormatAndUse)
	{
		struct FCase
		{
			const char* Name;
			FRHITextureCreateDesc Desc;
			/** The state it starts in, or empty with the refusal's text. */
			ERHIAccess ExpectedState;
			const char* ExpectedError;
		};
		const FCase Cases[] = {
			{"colour target", FRHITextureCreateDesc::Create2D(TEXT("T"), 16, 8, PF_R8G8B8A8).SetFlags(TexCreate_RenderTargetable), ERHIAccess::RTV, nullptr},
			{"depth target", FRHITextureCreateDesc::Create2D(TEXT("T"), 16, 8, PF_DepthStencil).SetFlags(TexCreate_DepthStencilTargetable), ERHIAccess::DSVWrite, nullptr},
			{"colour target starting as a copy source", FRHITextureCreateDesc::Create2D(TEXT("T"), 4, 4, PF_B8G8R8A8).SetFlags(TexCreate_RenderTargetable).SetInitialState(ERHIAccess::CopySrc),
				ERHIAccess::CopySrc, nullptr},
			{"colour format as a depth target", FRHITextureCreateDesc::Create2D(TEXT("T"), 4, 4, PF_R8G8B8A8).SetFlags(TexCreate_DepthStencilTargetable), ERHIAccess::Unknown,
				"Texture 'T': PF_R8G8B8A8 cannot be a depth target"},
			{"depth format as a colour target", FRHITextureCreateDesc::Create2D(TEXT("T"), 4, 4, PF_DepthStencil).SetFlags(TexCreate_RenderTargetable), ERHIAccess::Unknown,
				"Texture 'T': PF_DepthStencil cannot be a colour target"},
			{"both targets at once", FRHITextureCreateDesc::Create2D(TEXT("T"), 4, 4, PF_R8G8B8A8).SetFlags(TexCreate_RenderTargetable | TexCreate_DepthStencilTargetable),
				ERHIAccess::Unknown, "a colour target or a depth target, not both"},
			{"no pixels", FRHITextureCreateDesc::Create2D(TEXT("T"), 0, 4, PF_R8G8B8A8).SetFlags(TexCreate_RenderTargetable), ERHIAccess::Unknown, "extent 0 x 4 is outside"},
			{"mips", FRHITextureCreateDesc::Create2D(TEXT("T"), 4, 4, PF_R8G8B8A8).SetFlags(TexCreate_RenderTargetable).SetNumMips(2), ERHIAccess::Unknown,
				"2 mips and 1 samples requested"},
			{"no format", FRHITextureCreateDesc::Create2D(TEXT("T"), 4, 4, PF_Unknown).SetFlags(TexCreate_RenderTargetable), ERHIAccess::Unknown,
				"format PF_Unknown is not supported"},
			{"a render-target state without the flag", FRHITextureCreateDesc::Create2D(TEXT("T"), 4, 4, PF_R8G8B8A8).SetInitialState(ERHIAccess::RTV), ERHIAccess::Unknown,
				"Texture 'T' cannot start in RTV: RTV needs TexCreate_RenderTargetable"},
		};
		const int32 TexturesBefore = FRHITestControl::GetLiveTextureCount();
		for (const FCase& Case : Cases)
		{
			SCOPED_TRACE(Case.Name);
			FRHITestControl::Reset();
			FTextureRHIRef Texture = RHICreateTexture(Case.Desc);
			if (Case.ExpectedError)
			{
				EXPECT_FALSE(Texture.IsValid());
				EXPECT_TRUE(AnyLineContains(FRHITestControl::GetUsageErrors(), Case.ExpectedError)) << JoinLines(FRHITestControl::GetUsageErrors());
				continue;
			}
			ASSERT_TRUE(Texture.IsValid()) << JoinLines(FRHITestControl::GetUsageErrors());
			EXPECT_EQ(Texture->GetTrackedAccess(), Case.ExpectedState);
			EXPECT_EQ(Texture->GetSizeXY(), Case.Desc.Extent);
			EXPECT_EQ(Texture->GetFormat(), Case.Desc.Format);
			EXPECT_EQ(FRHITestControl::GetUsageErrorCount(), 0) << JoinLines(FRHITestControl::GetUsageErrors());
		}
		FRHICommandListImmediate::Get().BlockUntilGPUIdle();
		EXPECT_EQ(FRHITestControl::GetLiveTextureCount(), TexturesBefore);
	}

	TEST_F(RHITextureTest, WrongImageTransitionsAreRefusedAndChangeNothing)
	{
		FTextureRHIRef Colour = MakeColourTarget(TEXT("Colour"));
		FTextureRHIRef Depth = MakeDepthTarget(TEXT("Depth"));
		FBufferRHIRef Buffer = MakeBuffer(MakeInput(16), BUF_ShaderResource, ERHIAccess::SRVCompute, TEXT("Buffer"));
		ASSERT_TRUE(Colour && Depth && Buffer);
		struct FCase
		{
			const char* Name;
			FRHITransitionInfo Info;
			const char* ExpectedError;
		};
		const FCase Cases[] = {
			{"wrong before state", FRHITransitionInfo(Colour, ERHIAccess::SRVGraphics, ERHIAccess::CopySrc), "Transition of 'Colour' from SRVGraphics, but it is in RTV"},
			{"shader read of a texture without TexCreate_ShaderResource", FRHITransitionInfo(Colour, ERHIAccess::RTV, ERHIAccess::SRVGraphicsPixel),
				"Transition of texture 'Colour' to SRVGraphicsPixel: SRVGraphicsPixel needs TexCreate_ShaderResource"},
			{"colour target as a depth target", FRHITransitionInfo(Colour, ERHIAccess::RTV, ERHIAccess::DSVWrite), "DSVWrite needs TexCreate_DepthStencilTargetable"},
			{"depth target as a colour target", FRHITransitionInfo(Depth, ERHIAccess::DSVWrite, ERHIAccess::RTV), "RTV needs TexCreate_RenderTargetable"},
			{"depth written and read at once", FRHITransitionInfo(Depth, ERHIAccess::DSVWrite, ERHIAccess::DSVWrite | ERHIAccess::DSVRead), "mixes writable and read-only states"},
			{"a buffer state", FRHITransitionInfo(Colour, ERHIAccess::RTV, ERHIAccess::VertexOrIndexBuffer), "VertexOrIndexBuffer is a buffer state"},
			{"a buffer as a render target", FRHITransitionInfo(Buffer, ERHIAccess::SRVCompute, ERHIAccess::RTV), "Transition of buffer 'Buffer' to RTV: RTV is a texture state"},
		};
		FRHICommandListImmediate& RHICmdList = FRHICommandListImmediate::Get();
		for (const FCase& Case : Cases)
		{
			SCOPED_TRACE(Case.Name);
			FRHITestControl::Reset();
			RHICmdList.Transition(Case.Info);
			EXPECT_EQ(FRHITestControl::GetUsageErrorCount(), 1) << JoinLines(FRHITestControl::GetUsageErrors());
			EXPECT_TRUE(AnyLineContains(FRHITestControl::GetUsageErrors(), Case.ExpectedError)) << JoinLines(FRHITestControl::GetUsageErrors());
			EXPECT_EQ(FRHITestControl::GetTransitionCount(), 0);
		}
		EXPECT_EQ(Colour->GetTrackedAccess(), ERHIAccess::RTV);
		EXPECT_EQ(Depth->GetTrackedAccess(), ERHIAccess::DSVWrite);
		EXPECT_EQ(Buffer->GetTrackedAccess(), ERHIAccess::SRVCompute);

		// The allowed ones go through, each changing the image's layout under the validation layer's eyes.
		FRHITestControl::Reset();
		RHICmdList.Transition(FRHITransitionInfo(Colour, ERHIAccess::RTV, ERHIAccess::CopySrc));
		RHICmdList.Transition(FRHITransitionInfo(Colour, ERHIAccess::CopySrc, ERHIAccess::RTV));
		RHICmdList.Transition(FRHITransitionInfo(Depth, ERHIAccess::DSVWrite, ERHIAccess::DSVRead));
		RHICmdList.Transition(FRHITransitionInfo(Depth, ERHIAccess::Unknown, ERHIAccess::CopySrc));
		EXPECT_EQ(FRHITestControl::GetUsageErrorCount(), 0) << JoinLines(FRHITestControl::GetUsageErrors());
		EXPECT_EQ(FRHITestControl::GetTransitionCount(), 4);
		EXPECT_EQ(Colour->GetTrackedAccess(), ERHIAccess::RTV);
		EXPECT_EQ(Depth->GetTrackedAccess(), ERHIAccess::CopySrc);
	}
} // namespace
