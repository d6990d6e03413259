/*
 * The base proxy stores the name it reports, and its destruction is asserted to happen on the
 * render thread. A colored proxy takes its parent's name, or ColoredMaterial when it has no
 * parent.
 */
#include "Materials/MaterialRenderProxy.h"

FMaterialRenderProxy::FMaterialRenderProxy(FString InMaterialName)
	: MaterialName(MoveTemp(InMaterialName))
{
}

FMaterialRenderProxy::~FMaterialRenderProxy()
{
	check(IsInRenderingThread());
}

FColoredMaterialRenderProxy::FColoredMaterialRenderProxy(const FMaterialRenderProxy* InParent, const FLinearColor& InColor, FName InColorParamName)
	: FMaterialRenderProxy(InParent ? InParent->GetMaterialName() : FString(TEXT("ColoredMaterial")))
	, Parent(InParent)
	, Color(InColor)
	, ColorParamName(InColorParamName)
{
}
