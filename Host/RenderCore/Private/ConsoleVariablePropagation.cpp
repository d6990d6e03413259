#include "ConsoleVariablePropagation.h"

#include "CoreMinimal.h"
#include "HAL/IConsoleManager.h"
#include "RenderingThread.h"

namespace
{
	/**
	 * The rendering thread sees a new value only after the commands queued before the change, so a
	 * frame in flight never mixes the old and new settings.
	 */
	class FConsoleVariableRenderThreadPropagation final : public IConsoleThreadPropagation
	{
	public:
		virtual void OnCVarChange(int32& Dest, int32 NewValue) override { Propagate(Dest, NewValue); }
		virtual void OnCVarChange(float& Dest, float NewValue) override { Propagate(Dest, NewValue); }
		virtual void OnCVarChange(bool& Dest, bool NewValue) override { Propagate(Dest, NewValue); }
		virtual void OnCVarChange(FString& Dest, const FString& NewValue) override { Propagate(Dest, NewValue); }

	private:
		template <typename T>
		static void Propagate(T& Dest, const T& NewValue)
		{
			ENQUEUE_RENDER_COMMAND(OnCVarChange)([&Dest, NewValue](FRHICommandListImmediate&) {
				Dest = NewValue;
			});
		}
	};

	FConsoleVariableRenderThreadPropagation GPropagation;
}

void RegisterConsoleVariablePropagation()
{
	IConsoleManager::Get().RegisterThreadPropagation(0, &GPropagation);
}

void UnregisterConsoleVariablePropagation()
{
	IConsoleManager::Get().RegisterThreadPropagation(0, nullptr);
}
