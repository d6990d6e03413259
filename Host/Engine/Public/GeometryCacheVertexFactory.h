#pragma once

#include "CoreMinimal.h"
#include "RHIResources.h"
#include "UniformBuffer.h"
#include "VertexFactory.h"

/** The constants of one geometry-cache draw: how to decode positions and motion-blur data. */
struct FGeometryCacheVertexFactoryUniformBufferParameters
{
	/** Positions are Origin + Stored * Extension. */
	FVector3f MeshOrigin = FVector3f(0, 0, 0);
	FVector3f MeshExtension = FVector3f(1, 1, 1);
	FVector3f MotionBlurDataOrigin = FVector3f(0, 0, 0);
	FVector3f MotionBlurDataExtension = FVector3f(1, 1, 1);
	/** 0: the motion-blur stream holds last frame's positions; otherwise motion vectors scaled by this. */
	float MotionBlurPositionScale = 0.0f;
};

using FGeometryCacheVertexFactoryUniformBufferParametersRef = TUniformBufferRef<FGeometryCacheVertexFactoryUniformBufferParameters>;

/**
 * What one mesh batch element of a geometry-cache vertex factory reads (its VertexFactoryUserData
 * points here): the buffers of this frame and the decoding constants. Allocated per frame.
 */
struct FGeometryCacheVertexFactoryUserData
{
	const FVertexBuffer* PositionBuffer = nullptr;
	const FVertexBuffer* MotionBlurDataBuffer = nullptr;

	FVector3f MeshOrigin = FVector3f(0, 0, 0);
	FVector3f MeshExtension = FVector3f(1, 1, 1);
	FVector3f MotionBlurDataOrigin = FVector3f(0, 0, 0);
	FVector3f MotionBlurDataExtension = FVector3f(1, 1, 1);
	float MotionBlurPositionScale = 0.0f;

	FGeometryCacheVertexFactoryUniformBufferParametersRef UniformBuffer;

	/** The views a manual-fetch vertex shader reads, filled by CreateManualVertexFetchUniformBuffer. */
	FShaderResourceViewRHIRef PositionSRV;
	FShaderResourceViewRHIRef TangentXSRV;
	FShaderResourceViewRHIRef TangentZSRV;
	FShaderResourceViewRHIRef ColorSRV;
	FShaderResourceViewRHIRef MotionBlurDataSRV;
	FShaderResourceViewRHIRef TexCoordsSRV;
};

/**
 * The vertex factory of meshes whose vertices are replaced every frame (geometry caches, GPU-evaluated
 * surfaces): positions, a packed tangent basis, texture coordinates, an optional colour and a
 * motion-blur stream with last frame's positions. Each draw names its position and motion-blur
 * buffers through its user data.
 */
class ENGINE_API FGeometryCacheVertexVertexFactory : public FVertexFactory
{
public:
	struct FDataType
	{
		/** float3 positions. */
		FVertexStreamComponent PositionComponent;
		/** Tangent X and Z, packed normals. */
		FVertexStreamComponent TangentBasisComponents[2];
		/** float2 texture coordinates, one stream per channel. */
		TArray<FVertexStreamComponent> TextureCoordinates;
		FVertexStreamComponent ColorComponent;
		/** Last frame's float3 positions (or motion vectors). */
		FVertexStreamComponent MotionBlurDataComponent;
		bool bIsDummyData = false;
	};

	explicit FGeometryCacheVertexVertexFactory(ERHIFeatureLevel::Type InFeatureLevel)
		: FVertexFactory(InFeatureLevel)
	{
	}

	/**
	 * Replaces the stream description. The factory must not be drawn from until it is initialised
	 * again. Render thread.
	 */
	void SetData(FRHICommandListBase& RHICmdList, const FDataType& InData);
	const FDataType& GetData() const { return Data; }

	/**
	 * Points OutUserData at this draw's position and motion-blur buffers and fills the views a
	 * manual-fetch shader reads: those buffers' and the factory's tangent, colour and texture streams'.
	 * Each buffer must be a vertex buffer with views. Render thread.
	 */
	void CreateManualVertexFetchUniformBuffer(FRHICommandListBase& RHICmdList, const FVertexBuffer* PositionBuffer, const FVertexBuffer* MotionBlurBuffer,
		FGeometryCacheVertexFactoryUserData& OutUserData) const;
	void CreateManualVertexFetchUniformBuffer(const FVertexBuffer* PositionBuffer, const FVertexBuffer* MotionBlurBuffer,
		FGeometryCacheVertexFactoryUserData& OutUserData) const;

	//~ Begin FRenderResource Interface
	/** Checks the description: a float3 position stream over a buffer is required, every stream set must be one the factory reads. */
	virtual void InitRHI(FRHICommandListBase& RHICmdList) override;
	virtual FString GetFriendlyName() const override { return TEXT("FGeometryCacheVertexVertexFactory"); }
	//~ End FRenderResource Interface

	/** Why InData cannot be drawn with, or empty. */
	static FString ValidateData(const FDataType& InData);

private:
	FDataType Data;
};
