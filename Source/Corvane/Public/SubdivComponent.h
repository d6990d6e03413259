#pragma once

#include "Components/MeshComponent.h"
#include "CoreMinimal.h"
#include "Misc/Guid.h"
#include "Templates/SharedPointer.h"
#include "Templates/UniquePtr.h"
#include "UObject/WeakObjectPtr.h"

#include "SubdivComponent.generated.h"

class FSubdivAlembicStream;
class USkeletalMesh;
class USkeletalMeshComponent;
class UStaticMeshComponent;
class USubdivInfo;

/**
 * Draws a cooked USubdivInfo as a GPU-subdivided surface (static in P1). A mesh component, so artists
 * can assign materials per slot; the render proxy does the drawing, this object chooses the level,
 * resolves materials and bounds, and hides the source mesh it replaces while it draws. Game thread,
 * except CreateSceneProxy, which may run on a render-state worker.
 */
UCLASS(ClassGroup = (Rendering), DefaultToInstanced, meta = (BlueprintSpawnableComponent), hidecategories = (Mobility, Trigger))
class CORVANE_API USubdivComponent : public UMeshComponent
{
	GENERATED_BODY()

public:
	USubdivComponent();
	virtual ~USubdivComponent() override;

	/** The drawn asset. */
	UPROPERTY(EditAnywhere, BlueprintReadWrite, Category = "Zephrel")
	TObjectPtr<USubdivInfo> SubdivInfo;

	/** The skinned mesh whose GPU skin cache drives the cage; also the mesh this component replaces on screen. */
	UPROPERTY(EditAnywhere, BlueprintReadWrite, Instanced, Category = "Zephrel")
	TObjectPtr<USkeletalMeshComponent> SourceSkeletalMeshComponent;

	/** The asset's TablesChangeCount when the world subsystem last configured this component. */
	int32 RememberedTablesChangeCount = -1;

	/**
	 * Displayed subdivision level: 0 = cage (control mesh), 1..SubdivInfo->MaxLevel = subdivided.
	 * Changing this re-inits the render proxy at the new pre-cooked level (instant; no re-cook).
	 */
	UPROPERTY(EditAnywhere, BlueprintReadWrite, Category = "Zephrel", meta = (ClampMin = "0", UIMin = "0"))
	int32 SubdivLevel = 0;

	/** Use a separate subdivision level for Movie Render Queue renders. Subdiv Level then applies to the viewport and Play only. */
	UPROPERTY(EditAnywhere, BlueprintReadWrite, Category = "Zephrel", meta = (DisplayName = "Subdiv Only Render"))
	bool bSubdivOnlyRender = false;

	/** Subdivision level used only by Movie Render Queue renders. */
	UPROPERTY(EditAnywhere, BlueprintReadWrite, Category = "Zephrel",
		meta = (ClampMin = "0", UIMin = "0", DisplayName = "Render Subdiv Level", EditCondition = "bSubdivOnlyRender"))
	int32 RenderSubdivLevel = 2;

	/**
	 * Alembic frame in the cache's own numbering. A float, so that movie-render sub-frames and retime
	 * curves have something defined to read; interpolated or rounded as Interpolate Frames says.
	 */
	UPROPERTY(EditAnywhere, BlueprintReadWrite, Interp, Category = "Zephrel")
	float Frame = 0.0f;

	/**
	 * Blend between samples instead of snapping. On by default: without it the temporal sub-samples of a
	 * movie render all draw the same geometry and the rendered frame has no motion blur. Costs a blend per frame.
	 */
	UPROPERTY(EditAnywhere, BlueprintReadWrite, AdvancedDisplay, Category = "Zephrel")
	bool bInterpolateFrames = true;

	/** The stale-format warning was given. */
	bool bWarnedStaleFormat = false;
	/** The missing-material-slots warning was given. */
	bool bWarnedNoMaterialSlots = false;
	/** The warning that the shown level could not be loaded was given. */
	bool bWarnedLevelNotLoaded = false;
	/** Every slot's effective material, then the effective overlay (null included), at the last check. */
	TArray<TWeakObjectPtr<UMaterialInterface>> LastMaterials;
	/** The mesh the source drew when the proxy was last made: the proxy decided from it whether the gather map fits. */
	TWeakObjectPtr<USkeletalMesh> ProxySourceMesh;
	/** The open frame stream of an Alembic-sourced asset; owned, null until the first refresh. */
	TUniquePtr<FSubdivAlembicStream> Stream;
	/** Last cage positions taken from the frame stream; null when none. */
	TSharedPtr<const TArray<FVector3f>> StreamedCage;
	/** Sample of StreamedCage; -1 when none. */
	int32 CurrentAlembicSample = -1;
	/** Sample time (sample plus blend weight) of StreamedCage; negative when none. */
	double CurrentAlembicSampleTime = -1.0;
	/** Opening the stream failed; no retry until the asset's identity changes or the component unregisters. */
	bool bStreamOpenFailed = false;
	/** The missing-frame-rate warning was given for this stream state. */
	bool bWarnedNoFrameRate = false;

	/** The asset state the open stream belongs to; any difference reopens it. */
	TWeakObjectPtr<USubdivInfo> StreamAsset;
	FString StreamSourcePath;
	int32 StreamNumRawPoints = 0;
	int32 StreamNumSamples = 0;
	int32 StreamNumCageVertices = 0;
	FGuid StreamCookVersion;

	/**
	 * Plays the asset's cache at Frame: opens the stream when needed, pushes the frame's cage to the proxy
	 * when the sample time changed, and queues decoding of the next frames. Game thread.
	 */
	void RefreshAlembicFrame();
	/** Closes the stream (waiting for its decodes), drops the streamed cage and forgets the stream's identity and warnings. */
	void ResetAlembicStreamState();
	/** The last streamed cage, shared; null before the first frame. */
	TSharedPtr<const TArray<FVector3f>> GetStreamedCage() const { return StreamedCage; }
	int32 GetCurrentAlembicSample() const { return CurrentAlembicSample; }
	double GetCurrentAlembicSampleTime() const { return CurrentAlembicSampleTime; }

	/** The level to display: RenderSubdivLevel in movie renders when bSubdivOnlyRender is set, else SubdivLevel. */
	int32 GetEffectiveSubdivLevel() const;
	/** The asset is set and has the current stencil format; warns once per component about a stale one. */
	bool IsSubdivInfoUsable() const;
	/** The asset is set and was cooked from an Alembic cache. */
	bool IsAlembicSource() const;
	/** Whether a proxy made now would draw: a usable asset whose effective level is cooked, has points and is loaded whole. */
	bool WillDrawSubdivision() const;
	/** Whether the levels the effective level needs are loaded whole; warns once for this component when not. SubdivInfo is set. */
	bool IsShownLevelLoaded() const;
	UMeshComponent* GetSourceMeshComponent() const;
	/** Override, then live source slot, then asset slot, then the default surface material; never null. */
	UMaterialInterface* GetEffectiveSectionMaterial(int32 SlotIndex) const;
	/** This component's overlay, else the source's, else null. */
	UMaterialInterface* GetEffectiveOverlayMaterial() const;

	/** Hides the source (main pass, depth pass, shadow) and shows this component exactly when it draws. */
	void UpdateVisibility();
	/** Gives a live source its main pass, depth pass and shadow back. */
	void RestoreSourceVisibility();
	/** Rebuilds LastMaterials; when it changed, stores it and marks the render state dirty. */
	void RefreshMaterialsIfChanged();
	/** Copies a live source's lighting channels when they differ, and marks the render state dirty. */
	void RefreshLightingChannelsIfChanged();
	/**
	 * Takes Other's per-instance display state (asset, levels, frame and its numbering base, materials, lighting channels, shadow and
	 * decal settings, bounds scale, visibility, tags) and rebuilds the material list. Game thread.
	 */
	void CopyInstanceStateFrom(const USubdivComponent& Other);
	/**
	 * Undoes the older arrangement of a subdivision component attached under a static mesh component:
	 * destroys every such component of the owner that has no skeletal source and, when one went, gives
	 * the static mesh component its main pass, depth pass and shadow back. True when one went. Game thread.
	 */
	static bool ReclaimLegacyStaticInstance(UStaticMeshComponent* StaticMeshComponent);

	//~ Begin UObject Interface
	/** The tagged properties; a stream saved without the numbering-base flag reads a base other than -1 as set. */
	virtual void Serialize(FArchive& Ar) override;
#if WITH_EDITOR
	virtual void PostEditChangeProperty(FPropertyChangedEvent& PropertyChangedEvent) override;
#endif
	//~ End UObject Interface

	//~ Begin UActorComponent Interface
	virtual void TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction) override;
	//~ End UActorComponent Interface

	//~ Begin UPrimitiveComponent Interface
	virtual UMaterialInterface* GetMaterial(int32 SlotIndex) const override;
	virtual int32 GetNumMaterials() const override;
	virtual void GetUsedMaterials(TArray<UMaterialInterface*>& OutMaterials, bool bGetDebugMaterials = false) const override;
	virtual FPrimitiveSceneProxy* CreateSceneProxy() override;
	//~ End UPrimitiveComponent Interface

	//~ Begin UMeshComponent Interface
	virtual TArray<FName> GetMaterialSlotNames() const override;
	//~ End UMeshComponent Interface

	//~ Begin USceneComponent Interface
	virtual FBoxSphereBounds CalcBounds(const FTransform& LocalToWorld) const override;
	virtual bool IsVisible() const override;
	//~ End USceneComponent Interface

protected:
	//~ Begin UActorComponent Interface
	virtual void OnRegister() override;
	virtual void OnUnregister() override;
	/**
	 * Every rebuild of the render state (a re-cook, a level or an asset set from code) first hides the source
	 * exactly when the new proxy will draw, and drops the stream of an asset that is no longer Alembic-sourced.
	 */
	virtual void CreateRenderState_Concurrent(FRegisterComponentContext* Context) override;
	//~ End UActorComponent Interface

private:
	/** Start frame that Frame was authored against; saved, so a hand-set Frame survives reloads. */
	UPROPERTY()
	int32 FrameNumberingBase = -1;

	/**
	 * FrameNumberingBase holds a start frame; a new component has none, whatever the cache's start (-1 included).
	 * Streams saved before this flag existed hold the base alone: Serialize reads any base but -1 as set.
	 */
	UPROPERTY()
	bool bHasFrameNumberingBase = false;

	/** Whether the open stream was made for the asset as it is now. */
	bool DoesStreamIdentityMatch() const;
	/** Records the asset's current identity as the stream's. */
	void RecordStreamIdentity();
	/** Gives the proxy, if there is one, the streamed cage on the render thread. */
	void PushStreamedCageToProxy();
	/** Closes the stream and drops the streamed frame once the asset is no longer Alembic-sourced; true when there was one. */
	bool ResetStreamUnlessAlembicSource();

	/** The source component when it is set and alive. */
	USkeletalMeshComponent* ResolveSource() const;
	/** The effective material list LastMaterials is compared with. */
	TArray<TWeakObjectPtr<UMaterialInterface>> MakeMaterialList() const;
};
