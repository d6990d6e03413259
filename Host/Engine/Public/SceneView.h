#pragma once

#include "Containers/Set.h"
#include "CoreMinimal.h"
#include "PrimitiveComponentId.h"
#include "RHIDefinitions.h"
#include "ShowFlags.h"

class FRenderTarget;
class FSceneInterface;
class FSceneViewFamily;
class ISceneViewExtension;

/** The transforms of a view: world to view (camera) space and view to clip space. */
struct FViewMatrices
{
	FViewMatrices() = default;
	FViewMatrices(const FVector& InViewOrigin, const FMatrix& InViewRotationMatrix, const FMatrix& InProjectionMatrix)
		: ViewOrigin(InViewOrigin)
		, ViewMatrix(FTranslationMatrix(-InViewOrigin) * InViewRotationMatrix)
		, ProjectionMatrix(InProjectionMatrix)
	{
	}

	const FVector& GetViewOrigin() const { return ViewOrigin; }
	const FMatrix& GetViewMatrix() const { return ViewMatrix; }
	const FMatrix& GetProjectionMatrix() const { return ProjectionMatrix; }
	FMatrix GetViewProjectionMatrix() const { return ViewMatrix * ProjectionMatrix; }

private:
	FVector ViewOrigin = FVector::ZeroVector;
	FMatrix ViewMatrix = FMatrix::Identity;
	FMatrix ProjectionMatrix = FMatrix::Identity;
};

/** What a view is made from. */
struct FSceneViewInitOptions
{
	const FSceneViewFamily* ViewFamily = nullptr;
	FVector ViewOrigin = FVector::ZeroVector;
	/** World to camera axes (no translation). */
	FMatrix ViewRotationMatrix = FMatrix::Identity;
	FMatrix ProjectionMatrix = FMatrix::Identity;
	FIntRect ViewRect;
	/** Primitives this view does not draw. */
	TSet<FPrimitiveComponentId> HiddenPrimitives;
	bool bIsGameView = false;
};

/** One view of a view family: a camera and the part of the target it draws into. */
class ENGINE_API FSceneView
{
public:
	explicit FSceneView(const FSceneViewInitOptions& InitOptions);

	const FSceneViewFamily* Family;
	FViewMatrices ViewMatrices;
	FVector ViewLocation;
	FIntRect UnscaledViewRect;
	TSet<FPrimitiveComponentId> HiddenPrimitives;
	bool bIsGameView;

	ERHIFeatureLevel::Type GetFeatureLevel() const;
};

/**
 * The views rendered together into one target in one frame, with what they show. The renderer calls
 * every scene view extension once per family.
 */
class ENGINE_API FSceneViewFamily
{
public:
	struct ConstructionValues
	{
		ConstructionValues(const FRenderTarget* InRenderTarget, FSceneInterface* InScene, const FEngineShowFlags& InEngineShowFlags)
			: RenderTarget(InRenderTarget)
			, Scene(InScene)
			, EngineShowFlags(InEngineShowFlags)
		{
		}

		ConstructionValues& SetTime(double InTimeSeconds)
		{
			TimeSeconds = InTimeSeconds;
			return *this;
		}
		ConstructionValues& SetRealtimeUpdate(bool bValue)
		{
			bRealtimeUpdate = bValue;
			return *this;
		}

		const FRenderTarget* RenderTarget;
		FSceneInterface* Scene;
		FEngineShowFlags EngineShowFlags;
		double TimeSeconds = 0.0;
		bool bRealtimeUpdate = false;
	};

	explicit FSceneViewFamily(const ConstructionValues& CVS);
	virtual ~FSceneViewFamily();

	/** The views, in draw order; owned by an FSceneViewFamilyContext when made through one. */
	TArray<const FSceneView*> Views;
	FEngineShowFlags EngineShowFlags;
	FSceneInterface* Scene;
	const FRenderTarget* RenderTarget;
	double TimeSeconds;
	bool bRealtimeUpdate;
	/** The game thread's frame (GFrameCounter) when the family was made; families of one frame share it. */
	uint64 FrameNumber;
	/** The extensions the renderer calls for this family, highest priority first. */
	TArray<TSharedRef<ISceneViewExtension, ESPMode::ThreadSafe>> ViewExtensions;

	ERHIFeatureLevel::Type GetFeatureLevel() const;
};

/** A view family that owns (and deletes) its views. */
class ENGINE_API FSceneViewFamilyContext : public FSceneViewFamily
{
public:
	explicit FSceneViewFamilyContext(const ConstructionValues& CVS)
		: FSceneViewFamily(CVS)
	{
	}
	virtual ~FSceneViewFamilyContext() override;
};
