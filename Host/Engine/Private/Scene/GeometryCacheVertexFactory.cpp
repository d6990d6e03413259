/*
 * Checks and stores the vertex streams a geometry-cache vertex factory draws from, and fills
 * per-draw user data with the buffers and shader views that manual vertex fetch reads. SetData
 * copies the streams on the rendering thread. InitRHI then asserts that ValidateData finds nothing
 * wrong. CreateManualVertexFetchUniformBuffer reads the stored tangent, colour and
 * texture-coordinate streams alongside the position and motion-blur buffers it is given. Problems
 * come back as text, and an empty string means the streams are usable.
 */
#include "GeometryCacheVertexFactory.h"

DEFINE_LOG_CATEGORY_STATIC(LogGeometryCacheVertexFactory, Log, All)

namespace
{
	/** Why Stream cannot be read as Expected, or empty; an unset stream is fine unless Required. */
	FString ValidateStream(const TCHAR* Name, const FVertexStreamComponent& Stream, EVertexElementType Expected, bool bRequired)
	{
		// The checks run in a fixed order, so the message names the first one that fails: a
		// missing buffer, then a wrong element type, then a stride too small.
		if (!Stream.VertexBuffer)
		{
			return bRequired ? FString::Printf(TEXT("the %s stream has no buffer"), Name) : FString();
		}
		if (Stream.Type != Expected)
		{
			return FString::Printf(TEXT("the %s stream has element type %d, not %d"), Name, int32(Stream.Type), int32(Expected));
		}
		// A stride of 0 passes. Otherwise a VET_Float3 stream, 12 bytes per element, is rejected
		// with a stride of 8 and passes with 12 or more.
		if (Stream.Stride != 0 && Stream.Stride < GetVertexElementTypeSize(Stream.Type))
		{
			return FString::Printf(TEXT("the %s stream's stride of %u bytes is smaller than its elements"), Name, uint32(Stream.Stride));
		}
		return FString();
	}

	/**
	 * The view of Buffer, when it is a vertex buffer with views. The vertex-buffer classes take their
	 * type information from RenderCore, whichever module (built with RTTI or without) made the buffer.
	 */
	FShaderResourceViewRHIRef GetViewOf(const FVertexBuffer* Buffer)
	{
		const FVertexBufferWithSRV* WithViews = dynamic_cast<const FVertexBufferWithSRV*>(Buffer);
		return WithViews ? WithViews->ShaderResourceViewRHI : FShaderResourceViewRHIRef();
	}
}

FString FGeometryCacheVertexVertexFactory::ValidateData(const FDataType& InData)
{
	// Each entry binds its stream by reference. Only the position stream must have a buffer.
	const struct
	{
		const TCHAR* Name;
		const FVertexStreamComponent& Stream;
		EVertexElementType Type;
		bool bRequired;
	} Streams[] = {
		{TEXT("position"), InData.PositionComponent, VET_Float3, true},
		{TEXT("tangent X"), InData.TangentBasisComponents[0], VET_PackedNormal, false},
		{TEXT("tangent Z"), InData.TangentBasisComponents[1], VET_PackedNormal, false},
		{TEXT("colour"), InData.ColorComponent, VET_Color, false},
		{TEXT("motion-blur"), InData.MotionBlurDataComponent, VET_Float3, false},
	};
	for (const auto& Entry : Streams)
	{
		FString Problem = ValidateStream(Entry.Name, Entry.Stream, Entry.Type, Entry.bRequired);
		if (!Problem.IsEmpty())
		{
			return Problem;
		}
	}
	// Every texture-coordinate channel present must have a buffer, unlike the optional streams
	// above; an empty channel list passes.
	for (const FVertexStreamComponent& TexCoord : InData.TextureCoordinates)
	{
		FString Problem = ValidateStream(TEXT("texture coordinate"), TexCoord, VET_Float2, true);
		if (!Problem.IsEmpty())
		{
			return Problem;
		}
	}
	return FString();
}

void FGeometryCacheVertexVertexFactory::SetData(FRHICommandListBase& RHICmdList, const FDataType& InData)
{
	(void)RHICmdList;
	check(IsInRenderingThread());
	// Data is what InitRHI validates and what CreateManualVertexFetchUniformBuffer reads, so
	// SetData must come before either call.
	Data = InData;
}

void FGeometryCacheVertexVertexFactory::InitRHI(FRHICommandListBase& RHICmdList)
{
	(void)RHICmdList;
	const FString Problem = ValidateData(Data);
	// The assertion fails with the first problem ValidateData reports.
	checkf(Problem.IsEmpty(), TEXT("FGeometryCacheVertexVertexFactory initialised with unusable streams: %s"), *Problem);
}

void FGeometryCacheVertexVertexFactory::CreateManualVertexFetchUniformBuffer(FRHICommandListBase& RHICmdList, const FVertexBuffer* PositionBuffer,
	const FVertexBuffer* MotionBlurBuffer, FGeometryCacheVertexFactoryUserData& OutUserData) const
{
	(void)RHICmdList;
	// The command list is not used; this does the same work as the overload without it.
	CreateManualVertexFetchUniformBuffer(PositionBuffer, MotionBlurBuffer, OutUserData);
}

void FGeometryCacheVertexVertexFactory::CreateManualVertexFetchUniformBuffer(const FVertexBuffer* PositionBuffer, const FVertexBuffer* MotionBlurBuffer,
	FGeometryCacheVertexFactoryUserData& OutUserData) const
{
	check(IsInRenderingThread());
	OutUserData.PositionBuffer = PositionBuffer;
	OutUserData.MotionBlurDataBuffer = MotionBlurBuffer;
	// GetViewOf gives an empty view both for a null buffer and for a buffer without views, so any
	// SRV here may be empty.
	OutUserData.PositionSRV = GetViewOf(PositionBuffer);
	OutUserData.MotionBlurDataSRV = GetViewOf(MotionBlurBuffer);
	OutUserData.TangentXSRV = GetViewOf(Data.TangentBasisComponents[0].VertexBuffer);
	OutUserData.TangentZSRV = GetViewOf(Data.TangentBasisComponents[1].VertexBuffer);
	OutUserData.ColorSRV = GetViewOf(Data.ColorComponent.VertexBuffer);
	// Only the first texture-coordinate channel's view is taken; with no channels it stays empty.
	OutUserData.TexCoordsSRV = Data.TextureCoordinates.IsEmpty() ? FShaderResourceViewRHIRef() : GetViewOf(Data.TextureCoordinates[0].VertexBuffer);
	// Only position and a given motion-blur buffer are warned about. Missing tangent, colour or
	// texture-coordinate views stay empty without a message, and the user data is filled either
	// way.
	if (!OutUserData.PositionSRV || (MotionBlurBuffer && !OutUserData.MotionBlurDataSRV))
	{
		UE_LOG(LogGeometryCacheVertexFactory, Warning, TEXT("CreateManualVertexFetchUniformBuffer: a position or motion-blur buffer has no view to fetch from"));
	}
}
