/*
 * Checks the library's console variables against one table. Each must be registered under its
 * exact name with the expected int or float type, default, flags and help text. Each
 * render-thread-safe variable must also reach the render thread's copy when set from code, and is
 * set back afterwards.
 */
#include "CoreMinimal.h"
#include "HAL/IConsoleManager.h"
#include "RenderingThread.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
	std::string Exact(const FString& Text)
	{
		// FString's == ignores case, so converting to a UTF-8 std::string makes each comparison
		// case-sensitive and lets gtest print the text.
		return ToUTF8(Text);
	}

	enum class EVariableKind
	{
		Int,
		Float,
	};

	struct FVariableCase
	{
		const TCHAR* Name;
		EVariableKind Kind;
		// Stored as a double for both kinds; the registered default is parsed back with strtod
		// before comparison.
		double Default;
		// The expected flags after masking, so the bits recording who last set the value do not
		// count.
		uint32 Flags;
		const TCHAR* Help;
	};

	const FVariableCase RuntimeVariables[] = {
		{TEXT("r.Corvane.Alembic.CacheFrames"), EVariableKind::Int, 8.0, ECVF_Default,
			TEXT("Corvane: number of decoded Alembic cage frames kept in memory (LRU).")},
		{TEXT("r.Corvane.Alembic.PrefetchFrames"), EVariableKind::Int, 2.0, ECVF_Default,
			TEXT("Corvane: number of Alembic cage frames decoded ahead during playback (0 = off).")},
		{TEXT("r.Corvane.BufferPoolSeconds"), EVariableKind::Float, 30.0, ECVF_Default,
			TEXT("Corvane: seconds a destroyed proxy's GPU buffers wait for the same component's next proxy before being released. Engine visibility changes rebuild proxies constantly (a render-layer modifier does it around every render); reusing the buffers skips ~66 ms of setup each time. 0 = off.")},
		{TEXT("r.Corvane.FlipNormals"), EVariableKind::Int, -1.0, ECVF_RenderThreadSafe,
			TEXT("Override subdiv normal flip: -1=use cook flag, 0=force off, 1=force on.")},
		{TEXT("r.Corvane.RayTracingRefit"), EVariableKind::Int, 0.0, ECVF_RenderThreadSafe,
			TEXT("Corvane ray-tracing BLAS: 0=full rebuild each frame (default), 1=refit/update each frame.")},
		{TEXT("r.Corvane.ReverseCulling"), EVariableKind::Int, 0.0, ECVF_RenderThreadSafe,
			TEXT("Corvane subdiv culling: -1=legacy determinant, 0=off (default), 1=on.")},
		{TEXT("r.Corvane.AutoConvertLegacyActors"), EVariableKind::Int, 1.0, ECVF_Default,
			TEXT("1 (default): on map open, upgrade Alembic subdiv actors placed before ASubdivActor existed.\n0: leave them alone; use the Outliner's 'Convert to Subdiv Actor' action instead.\nConverting spawns and destroys actors, so it marks the map dirty the moment it opens.")},
		{TEXT("r.Corvane.AutoReleaseLevels"), EVariableKind::Int, 1.0, ECVF_Default,
			TEXT("1 = ko'rsatilmayotgan subdiv levellari avtomatik bo'shatiladi (10 s debounce); 0 = faqat Corvane.ReleaseUnusedLevels komandasi bilan.")},
	};

	/** Runs in a render command and returns what it read, so the render thread's copy is what is seen. */
	int32 ReadIntOnRenderThread(TConsoleVariableData<int32>* Data)
	{
		int32 Value = 0;
		// Value is captured by reference; the flush below waits for the command, so the local is
		// still alive when it is written.
		ENQUEUE_RENDER_COMMAND(ReadConsoleVariable)([Data, &Value](FRHICommandListImmediate&) {
			Value = Data->GetValueOnRenderThread();
		});
		FlushRenderingCommands();
		return Value;
	}

	/** The render thread for one test, stopped again on scope exit. */
	class FScopedRenderingThread
	{
	public:
		FScopedRenderingThread() { StartRenderingThread(); }
		~FScopedRenderingThread() { StopRenderingThread(); }
	};
}

// The library registers its variables while it loads, before any module of it starts; this test
// never starts one.
TEST(SubdivConsoleVariables, EveryVariableIsRegisteredWithItsTypeDefaultFlagsAndHelp)
{
	for (const FVariableCase& Case : RuntimeVariables)
	{
		SCOPED_TRACE(Exact(Case.Name));
		IConsoleObject* Object = IConsoleManager::Get().FindConsoleObject(Case.Name);
		ASSERT_NE(Object, nullptr);
		IConsoleVariable* Variable = Object->AsVariable();
		ASSERT_NE(Variable, nullptr);

		// Asking the manager for the object's name checks the registered spelling exactly, not
		// just a case-insensitive lookup hit.
		EXPECT_EQ(Exact(IConsoleManager::Get().FindConsoleObjectName(Object)), Exact(Case.Name));
		EXPECT_EQ(Variable->IsVariableInt(), Case.Kind == EVariableKind::Int);
		EXPECT_EQ(Variable->IsVariableFloat(), Case.Kind == EVariableKind::Float);
		EXPECT_DOUBLE_EQ(std::strtod(ToUTF8(Variable->GetDefaultValue()).c_str(), nullptr), Case.Default)
			<< Exact(Variable->GetDefaultValue());
		// ECVF_FlagMask keeps the flag bits and drops the bits recording how the value was last
		// set.
		EXPECT_EQ(uint32(Variable->GetFlags()) & ECVF_FlagMask, Case.Flags);
		EXPECT_EQ(Exact(Variable->GetHelp()), Exact(Case.Help));
	}
}

TEST(SubdivConsoleVariables, RenderThreadSafeVariablesReachTheRenderThreadsCopy)
{
	FScopedRenderingThread RenderingThread;
	for (const FVariableCase& Case : RuntimeVariables)
	{
		if ((Case.Flags & ECVF_RenderThreadSafe) == 0)
		{
			continue;
		}
		SCOPED_TRACE(Exact(Case.Name));
		IConsoleVariable* Variable = IConsoleManager::Get().FindConsoleVariable(Case.Name);
		// Every render-thread-safe row is an Int, so its data is fetched as int32.
		TConsoleVariableData<int32>* Data = IConsoleManager::Get().FindTConsoleVariableData<int32>(Case.Name);
		ASSERT_NE(Variable, nullptr);
		ASSERT_NE(Data, nullptr);
		const int32 Original = Variable->GetInt();

		// Adding 5 always gives a value different from the original. The original is set back at
		// the end so later tests see what was there before.
		const int32 Changed = Original + 5;
		Variable->Set(Changed, ECVF_SetByCode);
		EXPECT_EQ(Data->GetValueOnGameThread(), Changed);
		// The game thread's copy changes at once; the render thread's copy is read through a
		// flushed command.
		EXPECT_EQ(ReadIntOnRenderThread(Data), Changed);

		Variable->Set(Original, ECVF_SetByCode);
		EXPECT_EQ(ReadIntOnRenderThread(Data), Original);
	}
}
