#include "SubdivViewExtension.h"

FSubdivViewExtension::FSubdivViewExtension(const FAutoRegister& AutoRegister)
	: FSceneViewExtensionBase(AutoRegister)
{
}

FSubdivViewExtension::~FSubdivViewExtension() = default;
