/*
 * Turns the dynamic mesh batches collected per view into draws, renders them into a view family's
 * target, then reports them to the test recorder. DrawViewFamilyMeshes first runs every batch
 * element through MakeMeshDraw, which accepts only geometry-cache triangle lists with float3
 * positions and packed normals, and lets FDrawBufferStates note each buffer not yet readable as
 * vertex or index data. Those buffers are transitioned before one render pass that clears colour
 * and a fresh depth target. Each view's draws go through DrawMesh with that view's viewport and
 * view-projection, and the buffers are moved back after the pass. RecordDraws then hands each draw
 * to RendererRecording, optionally with its positions read back from the GPU.
 */
#include "MeshPassDrawing.h"

#include "GeometryCacheVertexFactory.h"
#include "Materials/MaterialRenderProxy.h"
#include "MeshDrawShaders.h"
#include "PipelineStateCache.h"
#include "PrimitiveSceneProxy.h"
#include "RHICommandList.h"
#include "RHIGPUReadback.h"
#include "RHIStaticStates.h"
#include "SceneInterface.h"
#include "RenderingThread.h"
#include "RendererRecording.h"
#include "SceneView.h"
#include "UnrealClient.h"

#include <cstring>

DEFINE_LOG_CATEGORY_STATIC(LogRenderer, Log, All)

namespace
{
	/** The scene's one directional light, in world space (towards the light), and the light every surface gets. */
	const FVector3f DirectionToLight(-0.6f, 0.0f, 0.8f);
	constexpr float AmbientLight = 0.25f;

	/** One element of a collected mesh, with the buffers and states it is drawn with. */
	struct FMeshDraw
	{
		// Index into the family's views; DrawViewFamilyMeshes draws the entry only while rendering
		// that view.
		int32 ViewIndex = 0;
		// Mesh, Element and Proxy point into the collected batches, which must stay alive until
		// RecordDraws has run.
		const FMeshBatch* Mesh = nullptr;
		const FMeshBatchElement* Element = nullptr;
		const FPrimitiveSceneProxy* Proxy = nullptr;
		FRHIBuffer* Positions = nullptr;
		// Only read back for recording; DrawMesh never binds it, and it may be null.
		FRHIBuffer* PreviousPositions = nullptr;
		FRHIBuffer* Normals = nullptr;
		// Null for a non-indexed element, which DrawMesh draws with DrawPrimitive.
		FRHIBuffer* Indices = nullptr;
		// Offset and stride feed the vertex declaration, and StreamOffset feeds SetStreamSource.
		FVertexStreamComponent PositionStream;
		FVertexStreamComponent NormalStream;
		ERasterizerCullMode CullMode = CM_CW;
		FLinearColor BaseColor;
	};

	FRHIBuffer* GetRHIBuffer(const FVertexBuffer* Buffer)
	{
		// A null buffer gives null, which MakeMeshDraw rejects for positions and normals.
		return Buffer ? Buffer->VertexBufferRHI.GetReference() : nullptr;
	}

	/**
	 * The culling of a batch: front faces run counter-clockwise on screen, so back faces are culled with
	 * CM_CW; a mirroring transform or ReverseCulling flips them (both cancel), and lines and two-sided
	 * batches are not culled.
	 */
	ERasterizerCullMode GetCullMode(const FMeshBatch& Mesh, const FPrimitiveSceneProxy& Proxy)
	{
		if (Mesh.bDisableBackfaceCulling || Mesh.bWireframe)
		{
			return CM_None;
		}
		// Example: ReverseCulling set on a mirrored primitive gives true != true, so the default
		// CM_CW holds.
		return Mesh.ReverseCulling != Proxy.IsLocalToWorldDeterminantNegative() ? CM_CCW : CM_CW;
	}

	/** The draw of Element, or false with the reason when the renderer cannot draw it. */
	bool MakeMeshDraw(const int32 ViewIndex, const FMeshBatchAndRelevance& Collected, const FMeshBatchElement& Element, FMeshDraw& OutDraw, FString& OutReason)
	{
		const FMeshBatch& Mesh = *Collected.Mesh;
		// The host draws the geometry-cache vertex factory, whose streams every draw names.
		if (!Mesh.VertexFactory || Mesh.VertexFactory->GetFriendlyName() != TEXT("FGeometryCacheVertexVertexFactory"))
		{
			OutReason = FString::Printf(TEXT("vertex factory %s is not drawn by this renderer"), Mesh.VertexFactory ? *Mesh.VertexFactory->GetFriendlyName() : TEXT("(none)"));
			return false;
		}
		if (Mesh.Type != PT_TriangleList)
		{
			OutReason = TEXT("only triangle lists are drawn");
			return false;
		}
		// The friendly-name check above is what this downcast rests on.
		const FGeometryCacheVertexVertexFactory::FDataType& Data = static_cast<const FGeometryCacheVertexVertexFactory*>(Mesh.VertexFactory)->GetData();
		// May be null; then each buffer falls back to the vertex factory's own stream.
		const FGeometryCacheVertexFactoryUserData* UserData = static_cast<const FGeometryCacheVertexFactoryUserData*>(Element.VertexFactoryUserData);
		OutDraw.ViewIndex = ViewIndex;
		OutDraw.Mesh = &Mesh;
		OutDraw.Element = &Element;
		OutDraw.Proxy = Collected.PrimitiveSceneProxy;
		OutDraw.PositionStream = Data.PositionComponent;
		// TangentBasisComponents[1] is taken as the normal stream and must be VET_PackedNormal to
		// pass the check below.
		OutDraw.NormalStream = Data.TangentBasisComponents[1];
		// A position buffer in the element's user data wins over the factory stream, while offset
		// and stride still come from Data.PositionComponent.
		OutDraw.Positions = GetRHIBuffer(UserData && UserData->PositionBuffer ? UserData->PositionBuffer : Data.PositionComponent.VertexBuffer);
		OutDraw.PreviousPositions = GetRHIBuffer(UserData && UserData->MotionBlurDataBuffer ? UserData->MotionBlurDataBuffer : Data.MotionBlurDataComponent.VertexBuffer);
		OutDraw.Normals = GetRHIBuffer(Data.TangentBasisComponents[1].VertexBuffer);
		OutDraw.Indices = Element.IndexBuffer ? Element.IndexBuffer->IndexBufferRHI.GetReference() : nullptr;
		// The previous-position buffer is not checked; a null one is only recorded as empty.
		if (!OutDraw.Positions || !OutDraw.Normals || OutDraw.PositionStream.Type != VET_Float3 || OutDraw.NormalStream.Type != VET_PackedNormal)
		{
			OutReason = TEXT("it needs a float3 position stream and a packed-normal stream over buffers");
			return false;
		}
		// An element whose index buffer has a null RHI resource is rejected rather than drawn as
		// non-indexed.
		if (Element.IndexBuffer && !OutDraw.Indices)
		{
			OutReason = TEXT("its index buffer is not initialised");
			return false;
		}
		OutDraw.CullMode = GetCullMode(Mesh, *OutDraw.Proxy);
		// Without a material proxy the batch is drawn mid grey and opaque.
		OutDraw.BaseColor = Mesh.MaterialRenderProxy ? Mesh.MaterialRenderProxy->GetBaseColor_RenderThread() : FLinearColor(0.5f, 0.5f, 0.5f, 1.0f);
		return true;
	}

	FRHIRasterizerState* GetRasterizerState(const bool bWireframe, const ERasterizerCullMode CullMode)
	{
		// Wireframe ignores the cull mode and culls nothing.
		if (bWireframe)
		{
			return TStaticRasterizerState<FM_Wireframe, CM_None>::GetRHI();
		}
		switch (CullMode)
		{
		case CM_CW: return TStaticRasterizerState<FM_Solid, CM_CW>::GetRHI();
		case CM_CCW: return TStaticRasterizerState<FM_Solid, CM_CCW>::GetRHI();
		// CM_None and any other mode draw both faces.
		default: return TStaticRasterizerState<FM_Solid, CM_None>::GetRHI();
		}
	}

	/** Buffers moved into the state a draw reads them in, and moved back after the pass. */
	class FDrawBufferStates
	{
	public:
		// Notes Buffer with its current tracked access unless it is null, already readable as
		// vertex or index data, or already noted, so each buffer is transitioned at most once.
		void Require(FRHIBuffer* Buffer)
		{
			if (Buffer && !EnumHasAllFlags(Buffer->GetTrackedAccess(), ERHIAccess::VertexOrIndexBuffer)
				&& !Restores.ContainsByPredicate([Buffer](const FRestore& Restore) { return Restore.Buffer == Buffer; }))
			{
				Restores.Add(FRestore{Buffer, Buffer->GetTrackedAccess()});
			}
		}

		// Issued before BeginRenderPass so every bound stream is readable when the draws run.
		void Begin(FRHICommandListImmediate& RHICmdList) const
		{
			for (const FRestore& Restore : Restores)
			{
				RHICmdList.Transition(FRHITransitionInfo(Restore.Buffer, Restore.Access, ERHIAccess::VertexOrIndexBuffer));
			}
		}

		// Returns each noted buffer to the access it had when Require saw it; issued after
		// EndRenderPass.
		void End(FRHICommandListImmediate& RHICmdList) const
		{
			for (const FRestore& Restore : Restores)
			{
				RHICmdList.Transition(FRHITransitionInfo(Restore.Buffer, ERHIAccess::VertexOrIndexBuffer, Restore.Access));
			}
		}

	private:
		struct FRestore
		{
			FRHIBuffer* Buffer;
			ERHIAccess Access;
		};
		TArray<FRestore> Restores;
	};

	void DrawMesh(FRHICommandListImmediate& RHICmdList, const FMeshDraw& Draw, const FMatrix& WorldToClip)
	{
		// Shaders come from the global shader map of the proxy's scene feature level; a missing
		// one skips only this draw and logs an error each time.
		FGlobalShaderMap* ShaderMap = GetGlobalShaderMap(Draw.Proxy->GetScene().GetFeatureLevel());
		TShaderMapRef<FMeshDrawVS> VertexShader(ShaderMap);
		TShaderMapRef<FMeshDrawPS> PixelShader(ShaderMap);
		if (!VertexShader.IsValid() || !PixelShader.IsValid())
		{
			UE_LOG(LogRenderer, Error, TEXT("The mesh-drawing shaders are not available; nothing is drawn"));
			return;
		}
		// Position feeds attribute 0 from stream 0 and the normal feeds attribute 1 from stream 1,
		// matching the SetStreamSource slots below.
		FVertexDeclarationElementList Elements;
		Elements.Add(FVertexElement(0, Draw.PositionStream.Offset, VET_Float3, 0, Draw.PositionStream.Stride));
		Elements.Add(FVertexElement(1, Draw.NormalStream.Offset, VET_PackedNormal, 1, Draw.NormalStream.Stride));

		FGraphicsPipelineStateInitializer GraphicsPSOInit;
		// Takes the render targets of the pass begun by DrawViewFamilyMeshes, so DrawMesh must
		// only run inside that pass.
		RHICmdList.ApplyCachedRenderTargets(GraphicsPSOInit);
		GraphicsPSOInit.BoundShaderState.VertexDeclarationRHI = PipelineStateCache::GetOrCreateVertexDeclaration(Elements);
		GraphicsPSOInit.BoundShaderState.VertexShaderRHI = VertexShader.GetVertexShader();
		GraphicsPSOInit.BoundShaderState.PixelShaderRHI = PixelShader.GetPixelShader();
		GraphicsPSOInit.RasterizerState = GetRasterizerState(Draw.Mesh->bWireframe, Draw.CullMode);
		GraphicsPSOInit.BlendState = TStaticBlendState<>::GetRHI();
		// Depth is tested and written, passing fragments nearer than or equal to what is stored;
		// the depth target starts cleared to far.
		GraphicsPSOInit.DepthStencilState = TStaticDepthStencilState<true, CF_DepthNearOrEqual>::GetRHI();
		GraphicsPSOInit.PrimitiveType = PT_TriangleList;
		SetGraphicsPipelineState(RHICmdList, GraphicsPSOInit, 0);

		const FMatrix& LocalToWorld = Draw.Proxy->GetLocalToWorld();
		FMeshDrawVS::FParameters VertexParameters;
		VertexParameters.LocalToWorld = FMatrix44f(LocalToWorld);
		// Normals are transformed by the inverse transpose so they stay perpendicular to surfaces
		// under non-uniform scale.
		VertexParameters.LocalToWorldInverseTranspose = FMatrix44f(LocalToWorld.Inverse().GetTransposed());
		VertexParameters.WorldToClip = FMatrix44f(WorldToClip);
		FMeshDrawPS::FParameters PixelParameters;
		PixelParameters.BaseColor = FVector4f(Draw.BaseColor.R, Draw.BaseColor.G, Draw.BaseColor.B, Draw.BaseColor.A);
		PixelParameters.DirectionToLight = DirectionToLight;
		PixelParameters.Ambient = AmbientLight;
		PixelParameters.Unlit = Draw.Mesh->bWireframe ? 1.0f : 0.0f;
		SetShaderParameters(RHICmdList, VertexShader, VertexShader.GetVertexShader(), VertexParameters);
		SetShaderParameters(RHICmdList, PixelShader, PixelShader.GetPixelShader(), PixelParameters);

		RHICmdList.SetStreamSource(0, Draw.Positions, Draw.PositionStream.StreamOffset);
		RHICmdList.SetStreamSource(1, Draw.Normals, Draw.NormalStream.StreamOffset);
		const FMeshBatchElement& Element = *Draw.Element;
		if (Draw.Indices)
		{
			// Vertex span the index range may touch: MinVertexIndex 10 and MaxVertexIndex 19 give
			// 10, and an inverted range gives 0.
			const uint32 NumVertices = Element.MaxVertexIndex >= Element.MinVertexIndex ? Element.MaxVertexIndex - Element.MinVertexIndex + 1 : 0;
			RHICmdList.DrawIndexedPrimitive(Draw.Indices, int32(Element.BaseVertexIndex), 0, NumVertices, Element.FirstIndex,
				Element.NumPrimitives, Element.NumInstances);
		}
		else
		{
			// Without indices, FirstIndex is added to BaseVertexIndex as a vertex offset, so 100
			// and 6 start at vertex 106.
			RHICmdList.DrawPrimitive(Element.BaseVertexIndex + Element.FirstIndex, Element.NumPrimitives, Element.NumInstances);
		}
	}

	/** Buffer's float3s, read back from the GPU and left in the state it was in. */
	TArray<FVector3f> ReadPositions(FRHICommandListImmediate& RHICmdList, FRHIBuffer* Buffer)
	{
		TArray<FVector3f> Positions;
		if (!Buffer)
		{
			return Positions;
		}
		// The buffer goes to CopySrc just for the copy and returns to the access it had, so the
		// pass's own transitions are untouched.
		const ERHIAccess Access = Buffer->GetTrackedAccess();
		RHICmdList.Transition(FRHITransitionInfo(Buffer, Access, ERHIAccess::CopySrc));
		FRHIGPUBufferReadback Readback(TEXT("RendererPositions"));
		Readback.EnqueueCopy(RHICmdList, Buffer);
		RHICmdList.Transition(FRHITransitionInfo(Buffer, ERHIAccess::CopySrc, Access));
		// Waits for the GPU so Lock sees the finished copy; every call therefore stalls.
		RHICmdList.BlockUntilGPUIdle();
		// Drops a trailing partial element: a 100-byte buffer gives 96 bytes, 8 positions of 12
		// bytes.
		const uint32 NumBytes = Buffer->GetSize() / sizeof(FVector3f) * sizeof(FVector3f);
		// If Lock returns null the result stays empty.
		if (const void* Data = Readback.Lock(NumBytes))
		{
			Positions.SetNumUninitialized(int32(NumBytes / sizeof(FVector3f)));
			std::memcpy(Positions.GetData(), Data, NumBytes);
			Readback.Unlock();
		}
		return Positions;
	}

	void RecordDraws(FRHICommandListImmediate& RHICmdList, const int32 FamilyIndex, const TArray<FMeshDraw>& Draws)
	{
		// Read once per call, so a change made mid-family applies from the next family.
		const bool bReadBackStreams = RendererRecording::ShouldReadBackVertexStreams();
		for (const FMeshDraw& Draw : Draws)
		{
			FRendererDrawnBatch Batch;
			Batch.FamilyIndex = FamilyIndex;
			Batch.ViewIndex = Draw.ViewIndex;
			Batch.PrimitiveComponentId = Draw.Proxy->GetPrimitiveComponentId();
			Batch.NumPrimitives = Draw.Element->NumPrimitives;
			Batch.bWireframe = Draw.Mesh->bWireframe;
			Batch.CullMode = Draw.CullMode;
			Batch.BaseColor = Draw.BaseColor;
			// Two GPU stalls per draw when read-back is on; a null previous-position buffer
			// records an empty array.
			if (bReadBackStreams)
			{
				Batch.Positions = ReadPositions(RHICmdList, Draw.Positions);
				Batch.PreviousPositions = ReadPositions(RHICmdList, Draw.PreviousPositions);
			}
			// Dropped by AddDrawnBatch unless a test has reset the records.
			RendererRecording::AddDrawnBatch(MoveTemp(Batch));
		}
	}
}

void DrawViewFamilyMeshes(FRHICommandListImmediate& RHICmdList, const int32 FamilyIndex, const FSceneViewFamily& ViewFamily, const TArray<const FSceneView*>& Views,
	const TArray<TArray<FMeshBatchAndRelevance>>& ViewMeshes)
{
	check(IsInRenderingThread());
	FRHITexture* SceneColor = ViewFamily.RenderTarget ? ViewFamily.RenderTarget->GetRenderTargetTexture() : nullptr;
	// Without a target texture nothing is drawn or recorded, not even the clear.
	if (!SceneColor)
	{
		UE_LOG(LogRenderer, Error, TEXT("A view family without a render target texture is not drawn"));
		return;
	}
	const FIntPoint TargetSize = ViewFamily.RenderTarget->GetSizeXY();

	// All draws are gathered across views before the pass so FDrawBufferStates knows every buffer
	// before Begin.
	TArray<FMeshDraw> Draws;
	FDrawBufferStates BufferStates;
	for (int32 ViewIndex = 0; ViewIndex < ViewMeshes.Num(); ++ViewIndex)
	{
		for (const FMeshBatchAndRelevance& Collected : ViewMeshes[ViewIndex])
		{
			// Each element of a batch becomes its own draw; a rejected element is skipped while
			// its siblings may still draw.
			for (const FMeshBatchElement& Element : Collected.Mesh->Elements)
			{
				FMeshDraw Draw;
				FString Reason;
				if (!MakeMeshDraw(ViewIndex, Collected, Element, Draw, Reason))
				{
					UE_LOG(LogRenderer, Warning, TEXT("A mesh of %s is not drawn: %s"), *Collected.PrimitiveSceneProxy->GetOwnerName().ToString(), *Reason);
					continue;
				}
				BufferStates.Require(Draw.Positions);
				BufferStates.Require(Draw.Normals);
				BufferStates.Require(Draw.Indices);
				Draws.Add(Draw);
			}
		}
	}

	// A fresh depth target per call, sized to the render target and cleared to far by the pass.
	FTextureRHIRef SceneDepth = RHICreateTexture(FRHITextureCreateDesc::Create2D(TEXT("SceneDepth"), TargetSize.X, TargetSize.Y, PF_DepthStencil)
													 .SetFlags(TexCreate_DepthStencilTargetable)
													 .SetClearValue(FClearValueBinding::DepthFar));
	BufferStates.Begin(RHICmdList);
	// One pass for all views: colour is cleared once, so views draw side by side into their own
	// viewports.
	RHICmdList.BeginRenderPass(FRHIRenderPassInfo(SceneColor, ERenderTargetActions::Clear_Store, SceneDepth, EDepthStencilTargetActions::ClearDepthStencil_StoreDepthStencil),
		TEXT("SceneRender"));
	for (int32 ViewIndex = 0; ViewIndex < Views.Num(); ++ViewIndex)
	{
		const FSceneView& View = *Views[ViewIndex];
		// An empty UnscaledViewRect falls back to the whole target, for example 0,0 to 1920,1080.
		const FIntRect Rect = View.UnscaledViewRect.Area() > 0 ? View.UnscaledViewRect : FIntRect(0, 0, TargetSize.X, TargetSize.Y);
		RHICmdList.SetViewport(float(Rect.Min.X), float(Rect.Min.Y), 0.0f, float(Rect.Max.X), float(Rect.Max.Y), 1.0f);
		const FMatrix WorldToClip = View.ViewMatrices.GetViewProjectionMatrix();
		// Draws are filtered by ViewIndex, so an index in ViewMeshes must match the same index in
		// Views.
		for (const FMeshDraw& Draw : Draws)
		{
			if (Draw.ViewIndex == ViewIndex)
			{
				DrawMesh(RHICmdList, Draw, WorldToClip);
			}
		}
	}
	RHICmdList.EndRenderPass();
	// Buffer states are restored only after the pass has ended.
	BufferStates.End(RHICmdList);
	// Runs after the restore, so each read-back starts from the buffer's original state.
	RecordDraws(RHICmdList, FamilyIndex, Draws);
}
