#pragma once

#include "CoreMinimal.h"

class FSkeletalMeshSceneProxy;
class USubdivComponent;
class UWorld;

/**
 * The scene proxy of Component's skinned source as the source draws now: null without a source, or
 * while the source is unregistered or has no mesh object. Game thread.
 */
const FSkeletalMeshSceneProxy* FindSourceSceneProxy(const USubdivComponent& Component);

/**
 * Hands every registered subdivision proxy of World its source's current scene proxy, through the
 * render queue. Called right before a view family of World is rendered: no source proxy can be
 * deleted between this hand-over and that frame's passes, which read it. Game thread.
 */
void HandSourceProxiesToSubdivProxies(const UWorld* World);
