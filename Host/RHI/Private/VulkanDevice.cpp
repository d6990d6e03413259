/*
 * Brings the Vulkan device up and down for the RHI. RHIInit creates the instance (with the
 * validation layer and its messenger when asked), picks the first physical device with a compute
 * queue family, and creates the logical device, queue, command pool and upload ring; only then
 * does it publish the result in GVulkanRHI. Any failure goes through one teardown path that
 * destroys what exists, records the reason for GetRHIInitError and leaves GVulkanRHI null. RHIExit
 * reverses this after notifying listeners and waiting for the GPU. The adapter name and the last
 * error live in file-level strings, read through the getters at the end.
 */
#include "RHI.h"
#include "RHIControl.h"
#include "VulkanDynamicRHI.h"
#include "VulkanRenderPass.h"

#include <cstdlib>
#include <cstring>
#include <vector>

FVulkanDynamicRHI* GVulkanRHI = nullptr;

namespace
{
	FString GInitError;
	FString GAdapterName;

	// Receives only warnings and errors, as the messenger below asks for. Errors go to
	// ReportValidationError, warnings go to the log, and other severities are dropped.
	VkBool32 VKAPI_PTR OnValidationMessage(VkDebugUtilsMessageSeverityFlagBitsEXT Severity, VkDebugUtilsMessageTypeFlagsEXT,
		const VkDebugUtilsMessengerCallbackDataEXT* Data, void*)
	{
		const FString Message = VulkanText(Data && Data->pMessage ? Data->pMessage : "(no message)");
		if (Severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT)
		{
			ReportValidationError(Message);
		}
		else if (Severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT)
		{
			UE_LOG(LogRHI, Warning, TEXT("Vulkan validation: %s"), *Message);
		}
		// Vulkan requires VK_FALSE here, so the call that raised the message carries on instead of
		// being aborted.
		return VK_FALSE;
	}

	/**
	 * CORVANE_VULKAN_MAX_STORAGE_BUFFER_RANGE lowers the device's storage-buffer range to that many bytes, so that a
	 * run on a roomy device meets the limit a smaller one has; a value above the device's own is ignored.
	 */
	void ApplyStorageBufferRangeOverride(VkPhysicalDeviceLimits& Limits)
	{
		const char* Value = std::getenv("CORVANE_VULKAN_MAX_STORAGE_BUFFER_RANGE");
		char* End = nullptr;
		// A base-10 parse where End marks where the digits stopped. "4096" is accepted, while "4k"
		// or an empty value leave End short of the terminator and change nothing. "-1" wraps to
		// the largest value and is ignored because it is not lower than the device's limit.
		const unsigned long long Bytes = Value ? std::strtoull(Value, &End, 10) : 0;
		if (!Value || End == Value || *End != '\0' || Bytes >= Limits.maxStorageBufferRange)
		{
			return;
		}
		UE_LOG(LogRHI, Display, TEXT("Storage-buffer range lowered from %u to %llu bytes (CORVANE_VULKAN_MAX_STORAGE_BUFFER_RANGE)"),
			Limits.maxStorageBufferRange, Bytes);
		Limits.maxStorageBufferRange = uint32(Bytes);
	}

	bool IsValidationRequested()
	{
		const char* Value = std::getenv("CORVANE_VULKAN_VALIDATION");
		// Only the exact string "1" turns validation on; "true" or "yes" leave it off.
		return Value && std::strcmp(Value, "1") == 0;
	}
} // namespace

// A null pointer becomes an empty string, so callers may pass Vulkan strings that are unset.
FString VulkanText(const char* Text) { return FromUTF8(Text ? Text : ""); }

bool VulkanFailed(VkResult Result, const char* What)
{
	if (Result == VK_SUCCESS)
	{
		return false;
	}
	// The result is printed as its raw integer value.
	UE_LOG(LogRHI, Error, TEXT("%s failed with VkResult %d"), *VulkanText(What), int32(Result));
	return true;
}

bool IsVulkanValidationLayerInstalled()
{
	uint32 Count = 0;
	// The usual two-call query: the first call fills Count, the second fills the sized vector.
	vkEnumerateInstanceLayerProperties(&Count, nullptr);
	std::vector<VkLayerProperties> Available(Count);
	vkEnumerateInstanceLayerProperties(&Count, Available.data());
	bool bFound = false;
	for (const VkLayerProperties& Layer : Available)
	{
		// Keeps scanning after a match; any entry with the exact name makes the result true.
		bFound |= std::strcmp(Layer.layerName, "VK_LAYER_KHRONOS_validation") == 0;
	}
	return bFound;
}

bool RHIInit()
{
	// A second call after success does nothing and reports success; a call after a failure retries
	// from scratch.
	if (GVulkanRHI)
	{
		return true;
	}
	GInitError.Empty();
	// Tears down a partly built RHI in reverse order of creation (device, messenger, instance) and
	// deletes it. Each handle is checked because failure can come at any stage, which is why a
	// failing creator sets its handle back to null first. The lambda always returns false, so
	// callers can return its result directly.
	auto Fail = [](const FString& Reason, FVulkanDynamicRHI* Partial) {
		GInitError = Reason;
		UE_LOG(LogRHI, Warning, TEXT("Vulkan RHI not available: %s"), *Reason);
		if (Partial)
		{
			if (Partial->Device)
			{
				vkDestroyDevice(Partial->Device, nullptr);
			}
			if (Partial->Messenger)
			{
				auto Destroy = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(vkGetInstanceProcAddr(Partial->Instance, "vkDestroyDebugUtilsMessengerEXT"));
				if (Destroy)
				{
					Destroy(Partial->Instance, Partial->Messenger, nullptr);
				}
			}
			if (Partial->Instance)
			{
				vkDestroyInstance(Partial->Instance, nullptr);
			}
			delete Partial;
		}
		return false;
	};

	const bool bValidation = IsValidationRequested();
	std::vector<const char*> Layers;
	std::vector<const char*> Extensions;
	if (bValidation)
	{
		if (!IsVulkanValidationLayerInstalled())
		{
			// Asked for and absent: running unchecked would let tests pass that should not.
			return Fail(TEXT("CORVANE_VULKAN_VALIDATION=1 but VK_LAYER_KHRONOS_validation is not installed (vulkan-validationlayers)"), nullptr);
		}
		Layers.push_back("VK_LAYER_KHRONOS_validation");
		Extensions.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
	}

	VkApplicationInfo App{};
	App.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
	App.pApplicationName = "Corvane";
	App.pEngineName = "Corvane host";
	// The instance asks for Vulkan 1.1.
	App.apiVersion = VK_API_VERSION_1_1;

	VkDebugUtilsMessengerCreateInfoEXT MessengerInfo{};
	MessengerInfo.sType = VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT;
	MessengerInfo.messageSeverity = VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
	MessengerInfo.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT
		| VK_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT;
	MessengerInfo.pfnUserCallback = &OnValidationMessage;

	VkInstanceCreateInfo InstanceInfo{};
	InstanceInfo.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
	InstanceInfo.pApplicationInfo = &App;
	InstanceInfo.enabledLayerCount = uint32(Layers.size());
	InstanceInfo.ppEnabledLayerNames = Layers.data();
	InstanceInfo.enabledExtensionCount = uint32(Extensions.size());
	InstanceInfo.ppEnabledExtensionNames = Extensions.data();
	// Chained so that messages about instance creation itself are counted too.
	InstanceInfo.pNext = bValidation ? &MessengerInfo : nullptr;

	FVulkanDynamicRHI* RHI = new FVulkanDynamicRHI;
	// RHI is heap-allocated before the instance exists, so that every later failure hands the same
	// object to Fail.
	if (const VkResult Result = vkCreateInstance(&InstanceInfo, nullptr, &RHI->Instance); Result != VK_SUCCESS)
	{
		// Cleared so that Fail does not pass this handle to vkDestroyInstance.
		RHI->Instance = VK_NULL_HANDLE;
		return Fail(FString::Printf(TEXT("vkCreateInstance failed (VkResult %d)"), int32(Result)), RHI);
	}
	if (bValidation)
	{
		// The messenger functions belong to an extension, so they are loaded from the instance
		// rather than linked.
		auto Create = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(vkGetInstanceProcAddr(RHI->Instance, "vkCreateDebugUtilsMessengerEXT"));
		if (!Create || Create(RHI->Instance, &MessengerInfo, nullptr, &RHI->Messenger) != VK_SUCCESS)
		{
			return Fail(TEXT("cannot create the validation messenger"), RHI);
		}
	}

	uint32 DeviceCount = 0;
	vkEnumeratePhysicalDevices(RHI->Instance, &DeviceCount, nullptr);
	std::vector<VkPhysicalDevice> Devices(DeviceCount);
	vkEnumeratePhysicalDevices(RHI->Instance, &DeviceCount, Devices.data());
	// The first device in enumeration order with any compute-capable queue family wins, and within
	// it the lowest such family index. Graphics support is not checked.
	for (VkPhysicalDevice Candidate : Devices)
	{
		uint32 FamilyCount = 0;
		vkGetPhysicalDeviceQueueFamilyProperties(Candidate, &FamilyCount, nullptr);
		std::vector<VkQueueFamilyProperties> Families(FamilyCount);
		vkGetPhysicalDeviceQueueFamilyProperties(Candidate, &FamilyCount, Families.data());
		for (uint32 Family = 0; Family < FamilyCount; ++Family)
		{
			if (Families[Family].queueFlags & VK_QUEUE_COMPUTE_BIT)
			{
				RHI->PhysicalDevice = Candidate;
				RHI->QueueFamily = Family;
				break;
			}
		}
		if (RHI->PhysicalDevice)
		{
			break;
		}
	}
	// Zero devices and devices without compute both end here, with the device count in the
	// message.
	if (!RHI->PhysicalDevice)
	{
		return Fail(FString::Printf(TEXT("no compute-capable Vulkan device among %d"), int32(DeviceCount)), RHI);
	}
	vkGetPhysicalDeviceProperties(RHI->PhysicalDevice, &RHI->Properties);
	// Must come after vkGetPhysicalDeviceProperties, which would otherwise overwrite the lowered
	// limit.
	ApplyStorageBufferRangeOverride(RHI->Properties.limits);
	vkGetPhysicalDeviceMemoryProperties(RHI->PhysicalDevice, &RHI->MemoryProperties);
	// D32_S8 is tried first. If neither format can be a depth-stencil attachment,
	// DepthStencilFormat stays VK_FORMAT_UNDEFINED.
	for (VkFormat Candidate : {VK_FORMAT_D32_SFLOAT_S8_UINT, VK_FORMAT_D24_UNORM_S8_UINT})
	{
		VkFormatProperties FormatProperties;
		vkGetPhysicalDeviceFormatProperties(RHI->PhysicalDevice, Candidate, &FormatProperties);
		if (FormatProperties.optimalTilingFeatures & VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT)
		{
			RHI->DepthStencilFormat = Candidate;
			break;
		}
	}
	VkPhysicalDeviceFeatures Supported{};
	vkGetPhysicalDeviceFeatures(RHI->PhysicalDevice, &Supported);

	// QueueInfo keeps a pointer to Priority, so Priority must live until vkCreateDevice returns.
	const float Priority = 1.0f;
	VkDeviceQueueCreateInfo QueueInfo{};
	QueueInfo.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO;
	QueueInfo.queueFamilyIndex = RHI->QueueFamily;
	QueueInfo.queueCount = 1;
	QueueInfo.pQueuePriorities = &Priority;
	// Out-of-range reads and writes of a faulty kernel stay harmless instead of corrupting memory.
	VkPhysicalDeviceFeatures Enabled{};
	// Each feature is enabled only when the device reports it, so device creation does not fail on
	// a missing feature.
	Enabled.robustBufferAccess = Supported.robustBufferAccess;
	// Wireframe drawing.
	Enabled.fillModeNonSolid = Supported.fillModeNonSolid;
	RHI->bFillModeNonSolid = Supported.fillModeNonSolid;
	// Shaders compiled from HLSL keep their semantics (ATTRIBUTEn) as decorations, which these extensions allow.
	uint32 NumExtensions = 0;
	vkEnumerateDeviceExtensionProperties(RHI->PhysicalDevice, nullptr, &NumExtensions, nullptr);
	std::vector<VkExtensionProperties> Available(NumExtensions);
	vkEnumerateDeviceExtensionProperties(RHI->PhysicalDevice, nullptr, &NumExtensions, Available.data());
	std::vector<const char*> DeviceExtensions;
	// An extension the device lacks is left out rather than failing creation.
	for (const char* Wanted : {VK_GOOGLE_HLSL_FUNCTIONALITY_1_EXTENSION_NAME, VK_GOOGLE_DECORATE_STRING_EXTENSION_NAME})
	{
		for (const VkExtensionProperties& Extension : Available)
		{
			if (std::strcmp(Extension.extensionName, Wanted) == 0)
			{
				DeviceExtensions.push_back(Wanted);
			}
		}
	}
	VkDeviceCreateInfo DeviceInfo{};
	DeviceInfo.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
	DeviceInfo.queueCreateInfoCount = 1;
	DeviceInfo.pQueueCreateInfos = &QueueInfo;
	DeviceInfo.pEnabledFeatures = &Enabled;
	DeviceInfo.enabledExtensionCount = uint32(DeviceExtensions.size());
	DeviceInfo.ppEnabledExtensionNames = DeviceExtensions.data();
	if (const VkResult Result = vkCreateDevice(RHI->PhysicalDevice, &DeviceInfo, nullptr, &RHI->Device); Result != VK_SUCCESS)
	{
		RHI->Device = VK_NULL_HANDLE;
		return Fail(FString::Printf(TEXT("vkCreateDevice failed (VkResult %d)"), int32(Result)), RHI);
	}
	vkGetDeviceQueue(RHI->Device, RHI->QueueFamily, 0, &RHI->Queue);
	VkCommandPoolCreateInfo PoolInfo{};
	PoolInfo.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
	// Lets individual command buffers from this pool be reset and reused as submissions are
	// recycled.
	PoolInfo.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
	PoolInfo.queueFamilyIndex = RHI->QueueFamily;
	if (vkCreateCommandPool(RHI->Device, &PoolInfo, nullptr, &RHI->CommandPool) != VK_SUCCESS)
	{
		return Fail(TEXT("vkCreateCommandPool failed"), RHI);
	}
	// The command pool is not among Fail's handles, so it is destroyed here before the device
	// goes.
	if (!RHI->UploadRing.Init(*RHI, FVulkanStagingRing::InitialCapacity))
	{
		vkDestroyCommandPool(RHI->Device, RHI->CommandPool, nullptr);
		return Fail(TEXT("no memory for the upload ring"), RHI);
	}
	GAdapterName = VulkanText(RHI->Properties.deviceName);
	GRHIControl.bValidation = bValidation;
	// Published only after every step has succeeded, so IsRHIInitialized never sees a half-built
	// RHI.
	GVulkanRHI = RHI;
	UE_LOG(LogRHI, Display, TEXT("Vulkan RHI on %s%s"), *GAdapterName, bValidation ? TEXT(" with validation") : TEXT(""));
	return true;
}

void RHIExit()
{
	if (!GVulkanRHI)
	{
		return;
	}
	// Listeners run first, while the device still exists, so they can release their resources
	// through it.
	GetRHIPreExitDelegate().Broadcast();
	FVulkanDynamicRHI* RHI = GVulkanRHI;
	RHI->ResetCommandList();
	RHI->WaitIdle();
	// Objects still referenced by the caller outlive the device only as empty shells.
	// Everything submitted has completed; deleting may release more objects, which go at once.
	RHI->CompletedSerial = RHI->NextSerial;
	RHI->Retire(true);
	for (FVulkanSubmission& Submission : RHI->FreeSubmissions)
	{
		RHI->DestroySubmission(Submission);
	}
	RHI->UploadRing.Destroy(*RHI);
	DestroyVulkanRenderPasses();
	// Children go before their parents: the pool before the device, and the device and messenger
	// before the instance.
	vkDestroyCommandPool(RHI->Device, RHI->CommandPool, nullptr);
	vkDestroyDevice(RHI->Device, nullptr);
	if (RHI->Messenger)
	{
		auto Destroy = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(vkGetInstanceProcAddr(RHI->Instance, "vkDestroyDebugUtilsMessengerEXT"));
		Destroy(RHI->Instance, RHI->Messenger, nullptr);
	}
	vkDestroyInstance(RHI->Instance, nullptr);
	// Cleared before deleting, so IsRHIInitialized reports false from here on.
	GVulkanRHI = nullptr;
	delete RHI;
}

bool IsRHIInitialized() { return GVulkanRHI != nullptr; }

FSimpleMulticastDelegate& GetRHIPreExitDelegate()
{
	// A function-local static created on first use, so listeners can register before RHIInit.
	static FSimpleMulticastDelegate Delegate;
	return Delegate;
}
FString GetRHIAdapterName() { return GAdapterName; }
FString GetRHIInitError() { return GInitError; }
