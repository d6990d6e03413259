#pragma once

#include "CoreMinimal.h"
#include "RenderResource.h"

/** 32-bit indices kept on the CPU and uploaded as one static index buffer when initialised. */
class ENGINE_API FDynamicMeshIndexBuffer32 : public FIndexBuffer
{
public:
	TArray<uint32> Indices;

	virtual void InitRHI(FRHICommandListBase& RHICmdList) override;
	virtual FString GetFriendlyName() const override { return TEXT("FDynamicMeshIndexBuffer32"); }
};
