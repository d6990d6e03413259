#pragma once

#include "CoreMinimal.h"
#include "MaterialDomain.h"
#include "Materials/MaterialRelevance.h"
#include "Materials/MaterialRenderProxy.h"
