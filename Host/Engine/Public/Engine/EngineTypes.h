#pragma once

#include "CoreMinimal.h"

#include "EngineTypes.generated.h"

/** The kinds of world: what a world is for decides what ticks, what is hidden and what is saved. */
namespace EWorldType
{
	enum Type
	{
		None,
		/** A standalone game or a packaged build. */
		Game,
		/** The level being edited. */
		Editor,
		/** A play-in-editor session. */
		PIE,
		/** An asset editor's preview viewport. */
		EditorPreview,
		/** A game's preview (a thumbnail, a blueprint editor). */
		GamePreview,
		GameRPC,
		/** A world kept loaded but not in use. */
		Inactive,
	};
}

/** Whether a scene component may move after it was placed. */
namespace EComponentMobility
{
	enum Type
	{
		Static,
		/** Fixed in place, but its light or material may change. */
		Stationary,
		Movable,
	};
}

/** How attaching keeps one part of a component's transform. */
enum class EAttachmentRule : uint8
{
	/** The relative value stays; the world value follows the parent. */
	KeepRelative,
	/** The world value stays; the relative value is recomputed under the parent. */
	KeepWorld,
	/** The component takes the parent's (socket's) value: zero offset, no rotation, unit scale. */
	SnapToTarget,
};

struct FAttachmentTransformRules
{
	static ENGINE_API const FAttachmentTransformRules KeepRelativeTransform;
	static ENGINE_API const FAttachmentTransformRules KeepWorldTransform;
	static ENGINE_API const FAttachmentTransformRules SnapToTargetNotIncludingScale;
	static ENGINE_API const FAttachmentTransformRules SnapToTargetIncludingScale;

	FAttachmentTransformRules(EAttachmentRule InRule, bool bInWeldSimulatedBodies)
		: LocationRule(InRule)
		, RotationRule(InRule)
		, ScaleRule(InRule)
		, bWeldSimulatedBodies(bInWeldSimulatedBodies)
	{
	}

	FAttachmentTransformRules(EAttachmentRule InLocationRule, EAttachmentRule InRotationRule, EAttachmentRule InScaleRule, bool bInWeldSimulatedBodies)
		: LocationRule(InLocationRule)
		, RotationRule(InRotationRule)
		, ScaleRule(InScaleRule)
		, bWeldSimulatedBodies(bInWeldSimulatedBodies)
	{
	}

	EAttachmentRule LocationRule;
	EAttachmentRule RotationRule;
	EAttachmentRule ScaleRule;
	/** Kept for the engine's signature; this host simulates no bodies. */
	bool bWeldSimulatedBodies;
};

/** How detaching keeps one part of a component's transform. */
enum class EDetachmentRule : uint8
{
	KeepRelative,
	KeepWorld,
};

struct FDetachmentTransformRules
{
	static ENGINE_API const FDetachmentTransformRules KeepRelativeTransform;
	static ENGINE_API const FDetachmentTransformRules KeepWorldTransform;

	FDetachmentTransformRules(EDetachmentRule InRule, bool bInCallModify)
		: LocationRule(InRule)
		, RotationRule(InRule)
		, ScaleRule(InRule)
		, bCallModify(bInCallModify)
	{
	}

	EDetachmentRule LocationRule;
	EDetachmentRule RotationRule;
	EDetachmentRule ScaleRule;
	bool bCallModify;
};

/** Whether moving a component is a jump rather than a motion. */
enum class ETeleportType : uint8
{
	None,
	TeleportPhysics,
	ResetPhysics,
};

/** Which space a transform asked of a component is in. */
enum ERelativeTransformSpace : int
{
	RTS_World,
	RTS_Actor,
	RTS_Component,
	RTS_ParentBoneSpace,
};

/** Collision a primitive takes part in; this host keeps the setting only. */
namespace ECollisionEnabled
{
	enum Type
	{
		NoCollision,
		QueryOnly,
		PhysicsOnly,
		QueryAndPhysics,
	};
}

/** How a component came to be on its actor. */
enum class EComponentCreationMethod : uint8
{
	/** Made in the actor class's constructor. */
	Native,
	SimpleConstructionScript,
	UserConstructionScript,
	/** Added to this one actor (in the editor, or by code at run time). */
	Instance,
};

/** Why an actor or component leaves play. */
namespace EEndPlayReason
{
	enum Type
	{
		Destroyed,
		LevelTransition,
		EndPlayInEditor,
		RemovedFromWorld,
		Quit,
	};
}

/** The depth layer a mesh draws in. */
enum ESceneDepthPriorityGroup
{
	SDPG_World,
	SDPG_Foreground,
	SDPG_MAX,
};

/** How a material's colour combines with what is behind it. */
enum EBlendMode : int
{
	BLEND_Opaque,
	BLEND_Masked,
	BLEND_Translucent,
	BLEND_Additive,
	BLEND_Modulate,
	BLEND_AlphaComposite,
	BLEND_AlphaHoldout,
	BLEND_MAX,
};

/** The mesh kinds a material may be drawn with; each needs its own compiled shaders. */
enum EMaterialUsage : int
{
	MATUSAGE_SkeletalMesh,
	MATUSAGE_ParticleSprites,
	MATUSAGE_BeamTrails,
	MATUSAGE_MeshParticles,
	MATUSAGE_StaticLighting,
	MATUSAGE_MorphTargets,
	MATUSAGE_SplineMesh,
	MATUSAGE_InstancedStaticMeshes,
	MATUSAGE_GeometryCollections,
	MATUSAGE_Clothing,
	MATUSAGE_NiagaraSprites,
	MATUSAGE_NiagaraRibbons,
	MATUSAGE_NiagaraMeshParticles,
	MATUSAGE_GeometryCache,
	MATUSAGE_Water,
	MATUSAGE_HairStrands,
	MATUSAGE_LidarPointCloud,
	MATUSAGE_VirtualHeightfieldMesh,
	MATUSAGE_Nanite,
	MATUSAGE_VolumetricCloud,
	MATUSAGE_HeterogeneousVolumes,
	MATUSAGE_MAX,
};

/** The three lighting channels a primitive is lit by. */
USTRUCT(BlueprintType)
struct FLightingChannels
{
	GENERATED_BODY()

	FLightingChannels() = default;
	FLightingChannels(bool bInChannel0, bool bInChannel1, bool bInChannel2)
		: bChannel0(bInChannel0)
		, bChannel1(bInChannel1)
		, bChannel2(bInChannel2)
	{
	}

	bool operator==(const FLightingChannels& Other) const
	{
		return bChannel0 == Other.bChannel0 && bChannel1 == Other.bChannel1 && bChannel2 == Other.bChannel2;
	}
	bool operator!=(const FLightingChannels& Other) const { return !(*this == Other); }

	/** Default channel, lit by every light unless told otherwise. */
	UPROPERTY(EditAnywhere, BlueprintReadOnly, Category = Channels)
	bool bChannel0 = true;

	UPROPERTY(EditAnywhere, BlueprintReadOnly, Category = Channels)
	bool bChannel1 = false;

	UPROPERTY(EditAnywhere, BlueprintReadOnly, Category = Channels)
	bool bChannel2 = false;
};

/** The channels as bits: channel 0 is bit 0. */
inline uint8 GetLightingChannelMaskForStruct(const FLightingChannels& Value)
{
	return uint8((Value.bChannel0 ? 1 : 0) | (Value.bChannel1 ? 2 : 0) | (Value.bChannel2 ? 4 : 0));
}

/** The mask of a primitive that keeps the default channels. */
inline uint8 GetDefaultLightingChannelMask()
{
	return GetLightingChannelMaskForStruct(FLightingChannels());
}
