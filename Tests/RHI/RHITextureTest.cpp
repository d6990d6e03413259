/*
 * GPU tests of texture creation, image state transitions and render passes, each driven through
 * the immediate command list. Results are checked against the counters and messages that
 * FRHITestControl collects. Table-driven cases reset those counters one row at a time, then assert
 * either a refusal whose usage error contains the expected text or a success with no error.
 * Refused calls must leave tracked states and pass status untouched, and the render-pass tests
 * read pixels back to show that clear values reach memory.
 */
#include "RHITestFixture.h"

#include <string>

namespace
{
	class RHITextureTest : public FRHIGpuTest
	{
	protected:
		// An 8 x 8 RGBA8 colour target; ExtraFlags are ORed onto TexCreate_RenderTargetable.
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
			// A null pointer here makes the loop expect success; otherwise ExpectedState is never
			// checked.
			const char* ExpectedError;
		};
		// Without an explicit initial state, a colour target starts in RTV and a depth target in
		// DSVWrite; the third row shows SetInitialState overriding that. The refusals cover format
		// and flag mismatches, a zero extent, more than one mip, PF_Unknown, and a start state
		// that needs a flag the texture lacks.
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
		// Taken before the loop, so the final check shows that every texture made by a passing row
		// was destroyed and that no refused row left one behind.
		const int32 TexturesBefore = FRHITestControl::GetLiveTextureCount();
		for (const FCase& Case : Cases)
		{
			SCOPED_TRACE(Case.Name);
			// Reset per row, so the errors searched below belong to this row alone.
			FRHITestControl::Reset();
			FTextureRHIRef Texture = RHICreateTexture(Case.Desc);
			if (Case.ExpectedError)
			{
				EXPECT_FALSE(Texture.IsValid());
				EXPECT_TRUE(AnyLineContains(FRHITestControl::GetUsageErrors(), Case.ExpectedError)) << JoinLines(FRHITestControl::GetUsageErrors());
				continue;
			}
			// ASSERT stops the test on a null texture before the dereferences below.
			ASSERT_TRUE(Texture.IsValid()) << JoinLines(FRHITestControl::GetUsageErrors());
			EXPECT_EQ(Texture->GetTrackedAccess(), Case.ExpectedState);
			EXPECT_EQ(Texture->GetSizeXY(), Case.Desc.Extent);
			EXPECT_EQ(Texture->GetFormat(), Case.Desc.Format);
			EXPECT_EQ(FRHITestControl::GetUsageErrorCount(), 0) << JoinLines(FRHITestControl::GetUsageErrors());
		}
		// Waits for the GPU first, so the live count is compared with no work in flight.
		FRHICommandListImmediate::Get().BlockUntilGPUIdle();
		EXPECT_EQ(FRHITestControl::GetLiveTextureCount(), TexturesBefore);
	}

	TEST_F(RHITextureTest, WrongImageTransitionsAreRefusedAndChangeNothing)
	{
		FTextureRHIRef Colour = MakeColourTarget(TEXT("Colour"));
		FTextureRHIRef Depth = MakeDepthTarget(TEXT("Depth"));
		// A buffer joins the textures so the table can also try texture states on a buffer.
		FBufferRHIRef Buffer = MakeBuffer(MakeInput(16), BUF_ShaderResource, ERHIAccess::SRVCompute, TEXT("Buffer"));
		ASSERT_TRUE(Colour && Depth && Buffer);
		struct FCase
		{
			const char* Name;
			FRHITransitionInfo Info;
			const char* ExpectedError;
		};
		// Starting states are Colour in RTV, Depth in DSVWrite and Buffer in SRVCompute, as
		// created; the first row's before state differs from RTV.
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
			// Exactly one error per refused transition, so a row that tripped two checks fails
			// here as well.
			EXPECT_EQ(FRHITestControl::GetUsageErrorCount(), 1) << JoinLines(FRHITestControl::GetUsageErrors());
			EXPECT_TRUE(AnyLineContains(FRHITestControl::GetUsageErrors(), Case.ExpectedError)) << JoinLines(FRHITestControl::GetUsageErrors());
			// No transition reached the GPU for a refused row.
			EXPECT_EQ(FRHITestControl::GetTransitionCount(), 0);
		}
		// After seven refusals, the tracked states are still the creation states.
		EXPECT_EQ(Colour->GetTrackedAccess(), ERHIAccess::RTV);
		EXPECT_EQ(Depth->GetTrackedAccess(), ERHIAccess::DSVWrite);
		EXPECT_EQ(Buffer->GetTrackedAccess(), ERHIAccess::SRVCompute);

		// The allowed ones go through, each changing the image's layout under the validation layer's eyes.
		FRHITestControl::Reset();
		RHICmdList.Transition(FRHITransitionInfo(Colour, ERHIAccess::RTV, ERHIAccess::CopySrc));
		RHICmdList.Transition(FRHITransitionInfo(Colour, ERHIAccess::CopySrc, ERHIAccess::RTV));
		RHICmdList.Transition(FRHITransitionInfo(Depth, ERHIAccess::DSVWrite, ERHIAccess::DSVRead));
		// An Unknown before state is accepted whatever the texture is tracked in, which here is
		// DSVRead after the previous line.
		RHICmdList.Transition(FRHITransitionInfo(Depth, ERHIAccess::Unknown, ERHIAccess::CopySrc));
		EXPECT_EQ(FRHITestControl::GetUsageErrorCount(), 0) << JoinLines(FRHITestControl::GetUsageErrors());
		// Four accepted transitions: Colour goes from RTV to CopySrc and back, ending where it
		// started, while Depth ends in CopySrc.
		EXPECT_EQ(FRHITestControl::GetTransitionCount(), 4);
		EXPECT_EQ(Colour->GetTrackedAccess(), ERHIAccess::RTV);
		EXPECT_EQ(Depth->GetTrackedAccess(), ERHIAccess::CopySrc);
	}
} // namespace

namespace
{
	class RHIRenderPassTest : public FRHIGpuTest
	{
	protected:
		/** The texture's pixels as RGBA8, read back after moving it from RTV to CopySrc (and back). */
		static std::vector<uint8> ReadPixels(FRHITexture* Texture)
		{
			// The texture must be in RTV on entry. It goes to CopySrc for the copy and is put back
			// in RTV before the wait, so callers can render to it again.
			FRHICommandListImmediate& RHICmdList = FRHICommandListImmediate::Get();
			RHICmdList.Transition(FRHITransitionInfo(Texture, ERHIAccess::RTV, ERHIAccess::CopySrc));
			FRHIGPUTextureReadback Readback(TEXT("Pixels"));
			Readback.EnqueueCopy(RHICmdList, Texture);
			RHICmdList.Transition(FRHITransitionInfo(Texture, ERHIAccess::CopySrc, ERHIAccess::RTV));
			RHICmdList.BlockUntilGPUIdle();
			EXPECT_TRUE(Readback.IsReady());
			int32 RowPitch = 0;
			int32 Height = 0;
			std::vector<uint8> Pixels;
			// On a failed lock the result stays empty, which the caller's size check catches.
			if (const uint8* Data = static_cast<const uint8*>(Readback.Lock(RowPitch, &Height)))
			{
				// The pitch is compared with the width in pixels, and the copy length is pitch
				// times height times four bytes: an 8 x 4 RGBA8 texture gives 128 bytes.
				EXPECT_EQ(RowPitch, Texture->GetSizeXY().X);
				EXPECT_EQ(Height, Texture->GetSizeXY().Y);
				Pixels.assign(Data, Data + size_t(RowPitch) * size_t(Height) * 4);
				Readback.Unlock();
			}
			return Pixels;
		}
	};

	TEST_F(RHIRenderPassTest, ClearActionsFillTargetsWithTheirClearValues)
	{
		FTextureRHIRef Colour = RHICreateTexture(FRHITextureCreateDesc::Create2D(TEXT("Colour"), 8, 4, PF_R8G8B8A8)
													 .SetFlags(TexCreate_RenderTargetable)
													 .SetClearValue(FClearValueBinding(FLinearColor(0.25f, 0.5f, 0.75f, 1.0f))));
		FTextureRHIRef Depth = RHICreateTexture(FRHITextureCreateDesc::Create2D(TEXT("Depth"), 8, 4, PF_DepthStencil)
													.SetFlags(TexCreate_DepthStencilTargetable)
													.SetClearValue(FClearValueBinding::DepthFar));
		ASSERT_TRUE(Colour && Depth);
		FRHICommandListImmediate& RHICmdList = FRHICommandListImmediate::Get();
		// Clear_Store on both targets, so the pass clears each target to its texture's bound clear
		// value and stores it, with no draws in between.
		RHICmdList.BeginRenderPass(FRHIRenderPassInfo(Colour, ERenderTargetActions::Clear_Store, Depth, EDepthStencilTargetActions::ClearDepthStencil_StoreDepthStencil), TEXT("Clear"));
		EXPECT_TRUE(RHICmdList.IsInsideRenderPass());
		RHICmdList.EndRenderPass();
		const std::vector<uint8> Pixels = ReadPixels(Colour);
		ASSERT_EQ(Pixels.size(), size_t(8 * 4 * 4));
		// 0.25, 0.5 and 0.75 times 255 are 63.75, 127.5 and 191.25, and alpha 1.0 gives 255; Index
		// % 4 picks the channel of each byte.
		const int32 Expected[4] = {64, 128, 191, 255};
		for (size_t Index = 0; Index < Pixels.size(); ++Index)
		{
			// A channel converts to the nearest 8-bit value, give or take one.
			ASSERT_NEAR(int32(Pixels[Index]), Expected[Index % 4], 1) << "byte " << Index;
		}
		// The fixture's teardown checks only validation-layer errors, so usage errors are checked
		// here.
		EXPECT_EQ(FRHITestControl::GetUsageErrorCount(), 0) << JoinLines(FRHITestControl::GetUsageErrors());
	}

	TEST_F(RHIRenderPassTest, MisusedRenderPassesAreRefused)
	{
		FRHICommandListImmediate& RHICmdList = FRHICommandListImmediate::Get();
		// Each target is set up for one refusal: Unbound has no clear value, Small is 4 x 4
		// against the 8 x 8 colour target, and Depth is moved to DSVRead below.
		FTextureRHIRef Colour = RHICreateTexture(FRHITextureCreateDesc::Create2D(TEXT("Colour"), 8, 8, PF_R8G8B8A8).SetFlags(TexCreate_RenderTargetable).SetClearValue(FClearValueBinding::Black));
		FTextureRHIRef Unbound = RHICreateTexture(FRHITextureCreateDesc::Create2D(TEXT("NoClear"), 8, 8, PF_R8G8B8A8).SetFlags(TexCreate_RenderTargetable).SetClearValue(FClearValueBinding::None));
		FTextureRHIRef Small = RHICreateTexture(FRHITextureCreateDesc::Create2D(TEXT("Small"), 4, 4, PF_DepthStencil).SetFlags(TexCreate_DepthStencilTargetable).SetClearValue(FClearValueBinding::DepthFar));
		FTextureRHIRef Depth = RHICreateTexture(FRHITextureCreateDesc::Create2D(TEXT("Depth"), 8, 8, PF_DepthStencil).SetFlags(TexCreate_DepthStencilTargetable).SetClearValue(FClearValueBinding::DepthFar));
		ASSERT_TRUE(Colour && Unbound && Small && Depth);
		struct FCase
		{
			const char* Name;
			FRHIRenderPassInfo Info;
			const char* ExpectedError;
		};
		// Each row opens a pass named Case, which is why the first expected text names 'Case'.
		const FCase Cases[] = {
			{"no targets", FRHIRenderPassInfo(), "Render pass 'Case': no targets"},
			{"cleared without a clear colour", FRHIRenderPassInfo(Unbound, ERenderTargetActions::Clear_Store), "'NoClear' is cleared but has no clear colour"},
			{"targets of two sizes", FRHIRenderPassInfo(Colour, ERenderTargetActions::Load_Store, Small, EDepthStencilTargetActions::LoadDepthStencil_StoreDepthStencil),
				"'Small' is 4 x 4 but the pass is 8 x 8"},
			{"a depth target the pass writes, in DSVRead", FRHIRenderPassInfo(Colour, ERenderTargetActions::Load_Store, Depth, EDepthStencilTargetActions::LoadDepthStencil_StoreDepthStencil),
				"Texture 'Depth' is in state DSVRead but a depth target the pass writes needs DSVWrite"},
		};
		// Moves Depth to DSVRead for the last row; Small stays in DSVWrite, so its row can only be
		// refused for its size.
		RHICmdList.Transition(FRHITransitionInfo(Depth, ERHIAccess::DSVWrite, ERHIAccess::DSVRead));
		for (const FCase& Case : Cases)
		{
			SCOPED_TRACE(Case.Name);
			FRHITestControl::Reset();
			RHICmdList.BeginRenderPass(Case.Info, TEXT("Case"));
			// A refused pass is never opened, so the next row starts outside any pass.
			EXPECT_FALSE(RHICmdList.IsInsideRenderPass());
			EXPECT_TRUE(AnyLineContains(FRHITestControl::GetUsageErrors(), Case.ExpectedError)) << JoinLines(FRHITestControl::GetUsageErrors());
		}

		// A target that is not in RTV.
		FRHITestControl::Reset();
		// Colour in CopySrc cannot be a colour target; it is moved back to RTV right after, so the
		// open pass below can use it.
		RHICmdList.Transition(FRHITransitionInfo(Colour, ERHIAccess::RTV, ERHIAccess::CopySrc));
		RHICmdList.BeginRenderPass(FRHIRenderPassInfo(Colour, ERenderTargetActions::Load_Store), TEXT("Case"));
		EXPECT_FALSE(RHICmdList.IsInsideRenderPass());
		EXPECT_TRUE(AnyLineContains(FRHITestControl::GetUsageErrors(), "Texture 'Colour' is in state CopySrc but a colour target needs RTV")) << JoinLines(FRHITestControl::GetUsageErrors());
		RHICmdList.Transition(FRHITransitionInfo(Colour, ERHIAccess::CopySrc, ERHIAccess::RTV));

		// Work that cannot happen inside a pass is refused there and leaves the pass open.
		FRHITestControl::Reset();
		// Created before the pass opens, so its creation is not one of the refused commands
		// counted below.
		FBufferRHIRef Buffer = MakeBuffer(MakeInput(16), BUF_ShaderResource | BUF_SourceCopy, ERHIAccess::SRVCompute, TEXT("Buffer"));
		RHICmdList.BeginRenderPass(FRHIRenderPassInfo(Colour, ERenderTargetActions::Clear_Store), TEXT("Open"));
		ASSERT_TRUE(RHICmdList.IsInsideRenderPass());
		RHICmdList.Transition(FRHITransitionInfo(Buffer, ERHIAccess::SRVCompute, ERHIAccess::CopySrc));
		RHICmdList.DispatchComputeShader(1, 1, 1);
		EXPECT_EQ(RHICmdList.LockBuffer(Buffer, 0, 16, RLM_WriteOnly), nullptr);
		RHICmdList.SubmitCommandsAndFlushGPU();
		// A resource made while the pass is open is set up before it, and can be used after it.
		FBufferRHIRef Made = MakeBuffer(MakeInput(16), BUF_ShaderResource | BUF_SourceCopy, ERHIAccess::CopySrc, TEXT("Made"));
		EXPECT_TRUE(RHICmdList.IsInsideRenderPass());
		RHICmdList.EndRenderPass();
		// Exactly four errors: creating Made inside the pass raised none, and the end of the pass
		// was accepted.
		EXPECT_EQ(FRHITestControl::GetUsageErrorCount(), 4) << JoinLines(FRHITestControl::GetUsageErrors());
		for (const char* Command : {"Transition", "DispatchComputeShader", "LockBuffer", "SubmitCommandsAndFlushGPU"})
		{
			// Each message names the refused command and the pass, as in Transition inside render
			// pass 'Open'.
			EXPECT_TRUE(AnyLineContains(FRHITestControl::GetUsageErrors(), (std::string(Command) + " inside render pass 'Open'").c_str())) << Command;
		}
		// The refused transition left Buffer in the state it was created in.
		EXPECT_EQ(Buffer->GetTrackedAccess(), ERHIAccess::SRVCompute);
		// Made was created in CopySrc, which ReadBack needs, and holds exactly its 16 input
		// floats.
		EXPECT_EQ(ReadBack(Made), MakeInput(16));
		// A second end with no pass open is refused and reported, not ignored.
		RHICmdList.EndRenderPass();
		EXPECT_TRUE(AnyLineContains(FRHITestControl::GetUsageErrors(), "EndRenderPass without a render pass"));
	}
} // namespace
