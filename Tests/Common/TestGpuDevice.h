#pragma once

#include "CoreMinimal.h"
#include "RHI.h"
#include "TestResources.h"
#include "Tests/RHITestControl.h"

#include <cstdlib>
#include <cstring>

// The device of the GPU test suites. Inline, so that only the programs that link the RHI need it.

/**
 * Brings up the RHI for a suite, with the validation layer unless CORVANE_VULKAN_VALIDATION is set
 * to something else. Call from SetUpTestSuite and pair with RHIExit.
 */
inline void InitTestRHI()
{
	setenv("CORVANE_VULKAN_VALIDATION", "1", 0);
	RHIInit();
}

/** What kept RHIInit from a device: the validation layer when it was asked for and is absent, else the device. */
inline ETestResource GetMissingGpuResource()
{
	const char* Validation = std::getenv("CORVANE_VULKAN_VALIDATION");
	const bool bValidationAsked = Validation && std::strcmp(Validation, "1") == 0;
	return bValidationAsked && !FRHITestControl::IsValidationLayerInstalled() ? ETestResource::VulkanValidationLayer : ETestResource::GpuDevice;
}

/** Ends the current test, as CORVANE_SKIP_WITHOUT does, when the RHI has no device. Use it in SetUp. */
#define CORVANE_SKIP_WITHOUT_GPU() \
	do \
	{ \
		if (!IsRHIInitialized()) \
		{ \
			CORVANE_SKIP_WITHOUT(GetMissingGpuResource(), TCHAR_TO_UTF8(*GetRHIInitError())); \
		} \
	} while (false)
