/*
 * Tests the console manager's registry of variables and commands: registration through auto
 * objects, set priorities, text parsing, thread checks, change delegates, console input and the
 * render-thread copy. All lookups go through the one process-wide IConsoleManager. A variable's
 * state outlives the auto object that registered it, so each test takes fresh names from
 * UniqueName to avoid inheriting values from earlier tests. The thread-propagation sink is also
 * global, so the test that installs one removes it before it returns.
 */
#include "CoreMinimal.h"
#include "HAL/IConsoleManager.h"
#include "Misc/OutputDevice.h"
#include "Tests/LogCapture.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
	// Every test registers its own names: a variable's state outlives its registration by design.
	FString UniqueName(const TCHAR* Base)
	{
		// The counter is a function-local static, so names stay distinct across every test in the
		// process: for example "test.Lifetime.1", then "test.Priority.2".
		static int32 Counter = 0;
		return FString::Printf(TEXT("test.%s.%d"), Base, ++Counter);
	}
}

TEST(ConsoleManager, AutoVariableRegistersFindsCaseInsensitivelyAndUnregisters)
{
	const FString Name = UniqueName(TEXT("Lifetime"));
	{
		TAutoConsoleVariable<int32> CVar(*Name, 7, TEXT("Help text"), ECVF_RenderThreadSafe);
		// The lookup uses the upper-cased name, so finding the same object shows that names match
		// without regard to case.
		IConsoleVariable* Found = IConsoleManager::Get().FindConsoleVariable(*Name.ToUpper());
		ASSERT_EQ(Found, CVar.AsVariable());
		EXPECT_EQ(Found->GetInt(), 7);
		EXPECT_EQ(FString(Found->GetHelp()), FString(TEXT("Help text")));
		EXPECT_TRUE(Found->TestFlags(ECVF_RenderThreadSafe));
		EXPECT_EQ(CVar.GetValueOnGameThread(), 7);
		EXPECT_EQ(CVar.GetValueOnRenderThread(), 7);
	}
	// Once the auto variable's scope ends, its name finds nothing, although its value is kept for
	// a later registration.
	EXPECT_EQ(IConsoleManager::Get().FindConsoleVariable(*Name), nullptr);
}

TEST(ConsoleManager, LowerPrioritySetIsIgnored)
{
	const FString Name = UniqueName(TEXT("Priority"));
	TAutoConsoleVariable<int32> CVar(*Name, 1, TEXT(""));
	IConsoleVariable* Var = CVar.AsVariable();

	struct FStep
	{
		EConsoleVariableFlags SetBy;
		int32 Value;
		int32 Expected;
	};
	// Each step sets Value at priority SetBy, and Expected is the value that follows. A set of
	// lower priority is ignored; an equal one replaces, as the two device-profile steps show (6,
	// then 7). For example, SetByConstructor 3 after SetByScalability 2 leaves 2.
	const FStep Steps[] = {
		{ECVF_SetByScalability, 2, 2},
		{ECVF_SetByConstructor, 3, 2},
		{ECVF_SetByProjectSetting, 4, 4},
		{ECVF_SetByGameSetting, 5, 4},
		{ECVF_SetByDeviceProfile, 6, 6},
		{ECVF_SetByDeviceProfile, 7, 7},
		{ECVF_SetByCommandline, 8, 8},
		{ECVF_SetByConsoleVariablesIni, 9, 8},
		{ECVF_SetByCode, 10, 10},
		{ECVF_SetByConsole, 11, 11},
		{ECVF_SetByCode, 12, 11},
	};
	for (const FStep& Step : Steps)
	{
		SCOPED_TRACE(ToUTF8(FString(GetConsoleVariableSetByName(Step.SetBy))));
		Var->Set(Step.Value, Step.SetBy);
		EXPECT_EQ(Var->GetInt(), Step.Expected);
		EXPECT_EQ(CVar.GetValueOnGameThread(), Step.Expected);
	}
	// The flags keep the highest priority that was accepted (SetByConsole). They do not keep the
	// last one attempted, which was SetByCode.
	EXPECT_EQ(uint32(Var->GetFlags()) & ECVF_SetByMask, uint32(ECVF_SetByConsole));
}

TEST(ConsoleManager, TextValuesParsePerTypeAndBadTextIsRefused)
{
	const FString IntName = UniqueName(TEXT("Int"));
	const FString FloatName = UniqueName(TEXT("Float"));
	const FString BoolName = UniqueName(TEXT("Bool"));
	const FString StringName = UniqueName(TEXT("String"));
	TAutoConsoleVariable<int32> IntVar(*IntName, 0, TEXT(""));
	TAutoConsoleVariable<float> FloatVar(*FloatName, 0.5f, TEXT(""));
	TAutoConsoleVariable<bool> BoolVar(*BoolName, false, TEXT(""));
	TAutoConsoleVariable<FString> StringVar(*StringName, FString(TEXT("start")), TEXT(""));

	// Surrounding spaces are accepted, so " 42 " becomes 42.
	IntVar->Set(TEXT(" 42 "));
	EXPECT_EQ(IntVar.GetValueOnGameThread(), 42);
	// Text that does not parse as an integer leaves the previous value, 42, in place.
	IntVar->Set(TEXT("abc"));
	EXPECT_EQ(IntVar.GetValueOnGameThread(), 42);
	// An int variable takes "true" as 1.
	IntVar->Set(TEXT("true"));
	EXPECT_EQ(IntVar.GetValueOnGameThread(), 1);

	FloatVar->Set(TEXT("2.25"));
	EXPECT_FLOAT_EQ(FloatVar.GetValueOnGameThread(), 2.25f);
	// The float 2.25 read through GetInt gives 2, the fraction dropped.
	EXPECT_EQ(FloatVar->GetInt(), 2);

	BoolVar->Set(TEXT("1"));
	EXPECT_TRUE(BoolVar.GetValueOnGameThread());
	BoolVar->Set(TEXT("off"));
	EXPECT_FALSE(BoolVar.GetValueOnGameThread());

	StringVar->Set(TEXT("hello world"));
	EXPECT_EQ(StringVar.GetValueOnGameThread(), FString(TEXT("hello world")));
	// Setting a value does not change the default, which stays at the constructor's "start".
	EXPECT_EQ(StringVar->GetDefaultValue(), FString(TEXT("start")));
}

TEST(ConsoleManager, GameThreadReadFromAnotherThreadIsCaught)
{
	const FString Name = UniqueName(TEXT("Thread"));
	TAutoConsoleVariable<int32> CVar(*Name, 3, TEXT(""));
	int32 AnyThreadValue = 0;
	// GetValueOnAnyThread may be called from a worker thread and returns the current value, 3.
	std::thread Worker([&]() { AnyThreadValue = CVar.GetValueOnAnyThread(); });
	Worker.join();
	EXPECT_EQ(AnyThreadValue, 3);
	// EXPECT_DEATH runs the statement in a child process. Reading through GetValueOnGameThread
	// from a thread that is not the game thread must abort with a message that contains
	// "IsInGameThread".
	EXPECT_DEATH({ std::thread([&]() { (void)CVar.GetValueOnGameThread(); }).join(); }, "IsInGameThread");
}

TEST(ConsoleManager, ReferenceVariableWritesTheOwnersValue)
{
	const FString Name = UniqueName(TEXT("Ref"));
	float Value = 1.0f;
	{
		// The reference variable owns no storage of its own. Sets write into Value, and reads come
		// from it.
		FAutoConsoleVariableRef Ref(*Name, Value, TEXT(""));
		Ref->Set(TEXT("3.5"), ECVF_SetByConsole);
		EXPECT_FLOAT_EQ(Value, 3.5f);
		// A change made straight to Value is seen by GetFloat without any Set, showing that reads
		// come from the owner's variable.
		Value = 4.0f;
		EXPECT_FLOAT_EQ(Ref->GetFloat(), 4.0f);
	}
	// FindConsoleObject also finds nothing after the reference variable's scope ends.
	EXPECT_EQ(IConsoleManager::Get().FindConsoleObject(*Name), nullptr);
}

TEST(ConsoleManager, ChangeDelegatesRunOnAcceptedSetsOnly)
{
	const FString Name = UniqueName(TEXT("Changed"));
	TAutoConsoleVariable<int32> CVar(*Name, 0, TEXT(""));
	TArray<int32> Seen;
	// The lambda records the variable's integer value at each callback, so Seen lists the values
	// that were accepted, in order.
	CVar->OnChangedDelegate().AddLambda([&Seen](IConsoleVariable* Var) { Seen.Add(Var->GetInt()); });
	CVar->Set(5, ECVF_SetByConsole);
	// SetByCode ranks below the SetByConsole already in effect, so this set is refused and the
	// delegate does not run; Seen ends as {5, 7}.
	CVar->Set(6, ECVF_SetByCode);
	CVar->Set(7, ECVF_SetByConsole);
	ASSERT_EQ(Seen.Num(), 2);
	EXPECT_EQ(Seen[0], 5);
	EXPECT_EQ(Seen[1], 7);
}

TEST(ConsoleManager, StateSurvivesReregistration)
{
	const FString Name = UniqueName(TEXT("Reload"));
	{
		TAutoConsoleVariable<int32> CVar(*Name, 1, TEXT(""));
		// The value 9 is set at console priority just before the first registration goes away.
		CVar->Set(9, ECVF_SetByConsole);
	}
	TAutoConsoleVariable<int32> Again(*Name, 1, TEXT(""));
	// The new registration passes a default of 1 but reads 9: both the old value and its
	// SetByConsole priority survive re-registration.
	EXPECT_EQ(Again.GetValueOnGameThread(), 9);
	Again->Set(10, ECVF_SetByCode);
	// SetByCode ranks below the surviving SetByConsole, so 10 is refused.
	EXPECT_EQ(Again.GetValueOnGameThread(), 9);
}

TEST(ConsoleManager, ConsoleInputSetsVariablesAndRunsCommands)
{
	const FString VarName = UniqueName(TEXT("Input"));
	const FString ReadOnlyName = UniqueName(TEXT("ReadOnly"));
	const FString CommandName = UniqueName(TEXT("Command"));
	TAutoConsoleVariable<int32> CVar(*VarName, 0, TEXT("What it does"));
	TAutoConsoleVariable<int32> ReadOnly(*ReadOnlyName, 5, TEXT(""), ECVF_ReadOnly);
	TArray<FString> ReceivedArgs;
	FAutoConsoleCommand Command(*CommandName, TEXT(""),
		FConsoleCommandWithArgsDelegate::CreateLambda([&ReceivedArgs](const TArray<FString>& Args) { ReceivedArgs = Args; }));

	FStringOutputDevice Output;
	IConsoleManager& Manager = IConsoleManager::Get();
	// Input "<name> 12" sets the variable at console priority and returns true because the name
	// was found.
	EXPECT_TRUE(Manager.ProcessUserConsoleInput(*(VarName + TEXT(" 12")), Output, nullptr));
	EXPECT_EQ(CVar.GetValueOnGameThread(), 12);
	EXPECT_EQ(uint32(CVar->GetFlags()) & ECVF_SetByMask, uint32(ECVF_SetByConsole));

	// The call still returns true, since the name exists. The refusal shows only in the unchanged
	// value and in the "is read only" text on the device.
	EXPECT_TRUE(Manager.ProcessUserConsoleInput(*(ReadOnlyName + TEXT(" 6")), Output, nullptr));
	EXPECT_EQ(ReadOnly.GetValueOnGameThread(), 5);
	EXPECT_TRUE(Output.Contains(TEXT("is read only")));
	// Code may still change a read-only variable.
	ReadOnly->Set(6, ECVF_SetByCode);
	EXPECT_EQ(ReadOnly.GetValueOnGameThread(), 6);

	// The quoted "second arg" stays one argument, and the double space before "third" does not add
	// an empty one, giving three arguments.
	EXPECT_TRUE(Manager.ProcessUserConsoleInput(*(CommandName + TEXT(" first \"second arg\"  third")), Output, nullptr));
	ASSERT_EQ(ReceivedArgs.Num(), 3);
	EXPECT_EQ(ReceivedArgs[1], FString(TEXT("second arg")));

	// An unknown name returns false, and so does empty input.
	EXPECT_FALSE(Manager.ProcessUserConsoleInput(TEXT("test.no.such.object 1"), Output, nullptr));
	EXPECT_FALSE(Manager.ProcessUserConsoleInput(TEXT(""), Output, nullptr));
}

TEST(ConsoleManager, RefusedSetOfAReadOnlyVariableIsAnErrorOnTheDeviceAndInTheLog)
{
	const FString Name = UniqueName(TEXT("Refused"));
	TAutoConsoleVariable<int32> ReadOnly(*Name, 5, TEXT(""), ECVF_ReadOnly);
	// FRecordingDevice keeps every line with its verbosity, so the test can check that the refusal
	// arrives as exactly one Error line.
	struct FRecordingDevice final : public FOutputDevice
	{
		TArray<TPair<ELogVerbosity::Type, FString>> Lines;
		virtual void Serialize(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName&) override { Lines.Emplace(Verbosity, Text); }
	};
	const FString Expected = FString::Printf(TEXT("Error: %s is read only!"), *Name);

	FRecordingDevice Device;
	EXPECT_TRUE(IConsoleManager::Get().ProcessUserConsoleInput(*(Name + TEXT(" 6")), Device, nullptr));
	ASSERT_EQ(Device.Lines.Num(), 1);
	EXPECT_EQ(Device.Lines[0].Key, ELogVerbosity::Error);
	EXPECT_EQ(Device.Lines[0].Value, Expected);

	FLogCapture Log;
	// The refusal from ExecuteConsoleCommand goes to the log instead of a device; FLogCapture
	// collects it with a trailing newline.
	EXPECT_TRUE(UE::Console::ExecuteConsoleCommand(*(Name + TEXT(" 6"))));
	EXPECT_EQ(Log.Messages(ELogVerbosity::Error), Expected + TEXT("\n"));
	EXPECT_EQ(ReadOnly.GetValueOnGameThread(), 5);
}

TEST(ConsoleManager, ConsoleInputOfAValueTheVariableCannotTakeIsAnErrorOnTheDeviceAndChangesNothing)
{
	const FString IntName = UniqueName(TEXT("IntValue"));
	const FString FloatName = UniqueName(TEXT("FloatValue"));
	const FString BoolName = UniqueName(TEXT("BoolValue"));
	const FString StringName = UniqueName(TEXT("StringValue"));
	TAutoConsoleVariable<int32> IntVar(*IntName, 2, TEXT(""));
	TAutoConsoleVariable<float> FloatVar(*FloatName, 0.5f, TEXT(""));
	TAutoConsoleVariable<bool> BoolVar(*BoolName, true, TEXT(""));
	TAutoConsoleVariable<FString> StringVar(*StringName, TEXT("kept"), TEXT(""));
	struct FCase
	{
		// Name refers to the local strings above, so Cases must not outlive them.
		const FString& Name;
		const TCHAR* Value;
		/** The variable's text afterwards. */
		const TCHAR* Kept;
		bool bRefused;
	};
	// Each case gives input text, the variable's text afterwards, and whether the input is refused
	// with an error. "1e12" is refused because it lies beyond the int32 range. A string variable
	// takes any text. The last case, "7", shows that good input reports no error at all.
	const FCase Cases[] = {
		{IntName, TEXT("abc"), TEXT("2"), true},
		{IntName, TEXT("1e12"), TEXT("2"), true},
		{FloatName, TEXT("0.5x"), TEXT("0.5"), true},
		{BoolName, TEXT("maybe"), TEXT("true"), true},
		{StringName, TEXT("abc"), TEXT("abc"), false},
		{IntName, TEXT("7"), TEXT("7"), false},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(TCHAR_TO_UTF8(*(Case.Name + TEXT(" ") + Case.Value)));
		// A fresh device per case counts only Error lines, so each case's count starts at zero.
		struct FErrorCount final : public FOutputDevice
		{
			int32 NumErrors = 0;
			virtual void Serialize(const TCHAR*, ELogVerbosity::Type Verbosity, const FName&) override { NumErrors += Verbosity == ELogVerbosity::Error ? 1 : 0; }
		} Device;
		EXPECT_TRUE(IConsoleManager::Get().ProcessUserConsoleInput(*(Case.Name + TEXT(" ") + Case.Value), Device, nullptr));
		EXPECT_EQ(Device.NumErrors, Case.bRefused ? 1 : 0);
		// GetString gives the text form afterwards. For example, the refused "maybe" leaves the
		// bool reading "true".
		EXPECT_EQ(IConsoleManager::Get().FindConsoleVariable(*Case.Name)->GetString(), FString(Case.Kept));
	}
}

TEST(ConsoleManager, RenderThreadCopyFollowsThePropagationSink)
{
	// FDeferred queues each render-copy assignment as a closure rather than applying it. The test
	// can then check the render copy before and after running the queue.
	struct FDeferred : public IConsoleThreadPropagation
	{
		TArray<TFunction<void()>> Pending;
		virtual void OnCVarChange(int32& Dest, int32 NewValue) override
		{
			// Dest is captured by reference, so the queued commands must run while the variable
			// still exists.
			Pending.Add([&Dest, NewValue]() { Dest = NewValue; });
		}
		virtual void OnCVarChange(float& Dest, float NewValue) override
		{
			Pending.Add([&Dest, NewValue]() { Dest = NewValue; });
		}
		virtual void OnCVarChange(bool& Dest, bool NewValue) override
		{
			Pending.Add([&Dest, NewValue]() { Dest = NewValue; });
		}
		virtual void OnCVarChange(FString& Dest, const FString& NewValue) override
		{
			Pending.Add([&Dest, NewValue]() { Dest = NewValue; });
		}
	};
	const FString Name = UniqueName(TEXT("RenderCopy"));
	TAutoConsoleVariable<int32> CVar(*Name, 1, TEXT(""), ECVF_RenderThreadSafe);
	FDeferred Sink;
	// Registering the local Sink routes later render-copy updates through it.
	IConsoleManager::Get().RegisterThreadPropagation(0, &Sink);
	CVar->Set(2);
	EXPECT_EQ(CVar.GetValueOnGameThread(), 2);
	// The game-thread value is already 2, but the render copy stays 1 until the queued commands
	// run.
	EXPECT_EQ(CVar.GetValueOnRenderThread(), 1);
	for (TFunction<void()>& Command : Sink.Pending)
	{
		Command();
	}
	EXPECT_EQ(CVar.GetValueOnRenderThread(), 2);
	// Passing nullptr removes the sink before the local Sink goes away. The next Set then updates
	// the render copy at once, so it reads 3 without any queue.
	IConsoleManager::Get().RegisterThreadPropagation(0, nullptr);
	CVar->Set(3);
	EXPECT_EQ(CVar.GetValueOnRenderThread(), 3);
}
