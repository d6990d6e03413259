#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/UnrealString.h"
#include "Delegates/Delegate.h"
#include "Misc/AssertionMacros.h"
#include "CoreGlobals.h"

class FOutputDevice;
class UWorld;
class IConsoleObject;
class IConsoleVariable;
class IConsoleCommand;

/**
 * Console object flags. The top byte says who last set a variable's value: a Set from a lower-priority
 * source than the one recorded there is ignored (equal priority is accepted).
 */
enum EConsoleVariableFlags : uint32
{
	ECVF_FlagMask = 0x0000ffff,
	ECVF_Default = 0x0,
	/** Only for cheat modes; still settable from code. */
	ECVF_Cheat = 0x1,
	/** The user cannot change it from the console; code and ini files still can. */
	ECVF_ReadOnly = 0x4,
	ECVF_Unregistered = 0x8,
	ECVF_CreatedFromIni = 0x10,
	/** Read on the rendering thread through its own copy, updated when the game thread's changes. */
	ECVF_RenderThreadSafe = 0x20,
	ECVF_Scalability = 0x40,
	ECVF_ScalabilityGroup = 0x80,
	ECVF_Preview = 0x100,

	ECVF_SetByMask = 0xff000000,
	ECVF_SetByConstructor = 0x00000000,
	ECVF_SetByScalability = 0x01000000,
	ECVF_SetByGameSetting = 0x02000000,
	ECVF_SetByProjectSetting = 0x03000000,
	ECVF_SetBySystemSettingsIni = 0x04000000,
	ECVF_SetByDeviceProfile = 0x05000000,
	ECVF_SetByGameOverride = 0x06000000,
	ECVF_SetByConsoleVariablesIni = 0x07000000,
	ECVF_SetByCommandline = 0x08000000,
	ECVF_SetByCode = 0x09000000,
	ECVF_SetByConsole = 0x0A000000,
};

/** The set-by source of a flag word, as text ("Console", "Code", ...). */
CORE_API const TCHAR* GetConsoleVariableSetByName(EConsoleVariableFlags SetBy);

DECLARE_DELEGATE_OneParam(FConsoleVariableDelegate, IConsoleVariable*);
DECLARE_MULTICAST_DELEGATE_OneParam(FConsoleVariableMulticastDelegate, IConsoleVariable*);
DECLARE_DELEGATE(FConsoleCommandDelegate);
DECLARE_DELEGATE_OneParam(FConsoleCommandWithArgsDelegate, const TArray<FString>&);
DECLARE_DELEGATE_OneParam(FConsoleCommandWithWorldDelegate, UWorld*);
DECLARE_DELEGATE_TwoParams(FConsoleCommandWithWorldAndArgsDelegate, const TArray<FString>&, UWorld*);
DECLARE_DELEGATE_OneParam(FConsoleCommandWithOutputDeviceDelegate, FOutputDevice&);
DECLARE_DELEGATE_ThreeParams(FConsoleCommandWithWorldArgsAndOutputDeviceDelegate, const TArray<FString>&, UWorld*, FOutputDevice&);
DECLARE_DELEGATE_TwoParams(FConsoleObjectVisitor, const TCHAR*, IConsoleObject*);

template <typename T> class TConsoleVariableData;

/** A console variable or command, owned by the console manager. */
class IConsoleObject
{
public:
	virtual ~IConsoleObject() = default;

	virtual const TCHAR* GetHelp() const = 0;
	virtual void SetHelp(const TCHAR* Value) = 0;
	virtual EConsoleVariableFlags GetFlags() const = 0;
	virtual void SetFlags(const EConsoleVariableFlags Value) = 0;

	void ClearFlags(const EConsoleVariableFlags Value)
	{
		SetFlags(EConsoleVariableFlags(uint32(GetFlags()) & ~uint32(Value)));
	}

	bool TestFlags(const EConsoleVariableFlags Value) const
	{
		return (uint32(GetFlags()) & uint32(Value)) != 0;
	}

	virtual IConsoleVariable* AsVariable() { return nullptr; }
	virtual IConsoleCommand* AsCommand() { return nullptr; }
	virtual bool IsVariableBool() const { return false; }
	virtual bool IsVariableInt() const { return false; }
	virtual bool IsVariableFloat() const { return false; }
	virtual bool IsVariableString() const { return false; }
	virtual TConsoleVariableData<bool>* AsVariableBool() { return nullptr; }
	virtual TConsoleVariableData<int32>* AsVariableInt() { return nullptr; }
	virtual TConsoleVariableData<float>* AsVariableFloat() { return nullptr; }
	virtual TConsoleVariableData<FString>* AsVariableString() { return nullptr; }
};

/** A console variable. Set it on the game thread; read it on the thread its getter names. */
class IConsoleVariable : public IConsoleObject
{
public:
	/** Parses InValue for the variable's type; ignored when SetBy ranks below the last setter or the text does not parse. */
	virtual void Set(const TCHAR* InValue, EConsoleVariableFlags SetBy = ECVF_SetByCode) = 0;

	virtual bool GetBool() const = 0;
	virtual int32 GetInt() const = 0;
	virtual float GetFloat() const = 0;
	virtual FString GetString() const = 0;

	/** The value it was registered with, as text. */
	virtual FString GetDefaultValue() const = 0;

	/** Runs on every accepted Set, on the thread that set it. */
	virtual FConsoleVariableMulticastDelegate& OnChangedDelegate() = 0;

	/** Replaces the single change callback (the engine's older interface). */
	virtual void SetOnChangedCallback(const FConsoleVariableDelegate& Callback) = 0;

	virtual void Set(bool InValue, EConsoleVariableFlags SetBy = ECVF_SetByCode) = 0;
	virtual void Set(int32 InValue, EConsoleVariableFlags SetBy = ECVF_SetByCode) = 0;
	virtual void Set(float InValue, EConsoleVariableFlags SetBy = ECVF_SetByCode) = 0;
	void Set(const FString& InValue, EConsoleVariableFlags SetBy = ECVF_SetByCode) { Set(*InValue, SetBy); }

	void GetValue(int32& OutValue) const { OutValue = GetInt(); }
	void GetValue(bool& OutValue) const { OutValue = GetBool(); }
	void GetValue(float& OutValue) const { OutValue = GetFloat(); }
	void GetValue(FString& OutValue) const { OutValue = GetString(); }

	virtual IConsoleVariable* AsVariable() override { return this; }
};

/** A console command. */
class IConsoleCommand : public IConsoleObject
{
public:
	/** Runs the command; returns whether it ran. */
	virtual bool Execute(const TArray<FString>& Args, UWorld* InWorld, FOutputDevice& OutputDevice) = 0;

	virtual IConsoleCommand* AsCommand() override { return this; }
};

/**
 * Receives game-thread changes of render-thread-safe variables so the rendering thread's copy can be
 * updated in order with its commands. Without one the copy changes at once.
 */
class IConsoleThreadPropagation
{
public:
	virtual ~IConsoleThreadPropagation() = default;
	virtual void OnCVarChange(int32& Dest, int32 NewValue) = 0;
	virtual void OnCVarChange(float& Dest, float NewValue) = 0;
	virtual void OnCVarChange(bool& Dest, bool NewValue) = 0;
	virtual void OnCVarChange(FString& Dest, const FString& NewValue) = 0;
};

/**
 * Game-thread and rendering-thread copies of a variable's value. The console manager owns it; auto
 * variables keep a pointer for fast reads.
 */
template <typename T>
class TConsoleVariableData
{
public:
	explicit TConsoleVariableData(const T& DefaultValue)
	{
		ShadowedValue[0] = DefaultValue;
		ShadowedValue[1] = DefaultValue;
	}

	T GetValueOnGameThread() const
	{
		check(IsInGameThread());
		return ShadowedValue[0];
	}

	T GetValueOnRenderThread() const
	{
		return ShadowedValue[1];
	}

	/** The game thread's copy on the game thread (or when forced), the rendering thread's elsewhere. */
	T GetValueOnAnyThread(bool bForceGameThread = false) const
	{
		return ShadowedValue[(bForceGameThread || IsInGameThread()) ? 0 : 1];
	}

	/** [0] is the game thread's copy, [1] the rendering thread's. */
	T ShadowedValue[2];
};

/** The registry of console objects; safe to use from any thread. */
class CORE_API IConsoleManager
{
public:
	static IConsoleManager& Get();

	virtual ~IConsoleManager() = default;

	virtual IConsoleVariable* RegisterConsoleVariable(const TCHAR* Name, bool DefaultValue, const TCHAR* Help, uint32 Flags = ECVF_Default) = 0;
	virtual IConsoleVariable* RegisterConsoleVariable(const TCHAR* Name, int32 DefaultValue, const TCHAR* Help, uint32 Flags = ECVF_Default) = 0;
	virtual IConsoleVariable* RegisterConsoleVariable(const TCHAR* Name, float DefaultValue, const TCHAR* Help, uint32 Flags = ECVF_Default) = 0;
	virtual IConsoleVariable* RegisterConsoleVariable(const TCHAR* Name, const TCHAR* DefaultValue, const TCHAR* Help, uint32 Flags = ECVF_Default) = 0;
	virtual IConsoleVariable* RegisterConsoleVariable(const TCHAR* Name, const FString& DefaultValue, const TCHAR* Help, uint32 Flags = ECVF_Default) = 0;

	/** A variable whose value lives in RefValue, which must outlive the registration. */
	virtual IConsoleVariable* RegisterConsoleVariableRef(const TCHAR* Name, bool& RefValue, const TCHAR* Help, uint32 Flags = ECVF_Default) = 0;
	virtual IConsoleVariable* RegisterConsoleVariableRef(const TCHAR* Name, int32& RefValue, const TCHAR* Help, uint32 Flags = ECVF_Default) = 0;
	virtual IConsoleVariable* RegisterConsoleVariableRef(const TCHAR* Name, float& RefValue, const TCHAR* Help, uint32 Flags = ECVF_Default) = 0;
	virtual IConsoleVariable* RegisterConsoleVariableRef(const TCHAR* Name, FString& RefValue, const TCHAR* Help, uint32 Flags = ECVF_Default) = 0;

	virtual IConsoleCommand* RegisterConsoleCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandDelegate& Command, uint32 Flags = ECVF_Default) = 0;
	virtual IConsoleCommand* RegisterConsoleCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithArgsDelegate& Command, uint32 Flags = ECVF_Default) = 0;
	virtual IConsoleCommand* RegisterConsoleCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithWorldDelegate& Command, uint32 Flags = ECVF_Default) = 0;
	virtual IConsoleCommand* RegisterConsoleCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithWorldAndArgsDelegate& Command, uint32 Flags = ECVF_Default) = 0;
	virtual IConsoleCommand* RegisterConsoleCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithOutputDeviceDelegate& Command, uint32 Flags = ECVF_Default) = 0;
	virtual IConsoleCommand* RegisterConsoleCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithWorldArgsAndOutputDeviceDelegate& Command, uint32 Flags = ECVF_Default) = 0;

	/**
	 * Removes and deletes Object. With bKeepState a variable's value and setter are remembered and given
	 * back when a variable of that name is registered again (a module reloading).
	 */
	virtual void UnregisterConsoleObject(IConsoleObject* Object, bool bKeepState = true) = 0;
	virtual void UnregisterConsoleObject(const TCHAR* Name, bool bKeepState = true) = 0;

	/** Case-insensitive; null when absent. */
	virtual IConsoleVariable* FindConsoleVariable(const TCHAR* Name, bool bTrackFrequentCalls = true) const = 0;
	virtual IConsoleObject* FindConsoleObject(const TCHAR* Name, bool bTrackFrequentCalls = true) const = 0;

	virtual FString FindConsoleObjectName(const IConsoleObject* Object) const = 0;

	/** Visits every object whose name starts with ThatStartsWith (case-insensitive), in name order. */
	virtual void ForEachConsoleObjectThatStartsWith(const FConsoleObjectVisitor& Visitor, const TCHAR* ThatStartsWith = TEXT("")) const = 0;

	/**
	 * Runs one line typed at the console: "Name" prints a variable, "Name value" sets it with
	 * ECVF_SetByConsole, "Name ?" prints its help, "Command arg1 arg2" runs a command (quotes group
	 * an argument). Returns false when no object has that name.
	 */
	virtual bool ProcessUserConsoleInput(const TCHAR* InInput, FOutputDevice& Ar, UWorld* InWorld) = 0;

	/** Where render-thread-safe variables send their changes; null makes them immediate again. */
	virtual void RegisterThreadPropagation(uint32 ThreadId = 0, IConsoleThreadPropagation* InCallback = nullptr) = 0;

	template <typename T>
	TConsoleVariableData<T>* FindTConsoleVariableData(const TCHAR* Name) const;
};

template <>
inline TConsoleVariableData<int32>* IConsoleManager::FindTConsoleVariableData<int32>(const TCHAR* Name) const
{
	IConsoleObject* Object = FindConsoleObject(Name);
	return Object ? Object->AsVariableInt() : nullptr;
}

template <>
inline TConsoleVariableData<float>* IConsoleManager::FindTConsoleVariableData<float>(const TCHAR* Name) const
{
	IConsoleObject* Object = FindConsoleObject(Name);
	return Object ? Object->AsVariableFloat() : nullptr;
}

/** Registers an object for its lifetime: the destructor unregisters it, so unloading a library removes its objects. */
class FAutoConsoleObject
{
public:
	virtual ~FAutoConsoleObject()
	{
		IConsoleManager::Get().UnregisterConsoleObject(Target);
	}

	IConsoleVariable* AsVariable() { return Target ? Target->AsVariable() : nullptr; }
	const IConsoleVariable* AsVariable() const { return Target ? const_cast<IConsoleObject*>(Target)->AsVariable() : nullptr; }

	FAutoConsoleObject(const FAutoConsoleObject&) = delete;
	FAutoConsoleObject& operator=(const FAutoConsoleObject&) = delete;

protected:
	explicit FAutoConsoleObject(IConsoleObject* InTarget)
		: Target(InTarget)
	{
		check(Target);
	}

	IConsoleObject* Target;
};

namespace UE::Console::Private
{
	template <typename T> TConsoleVariableData<T>* GetData(IConsoleObject* Object);
	template <> inline TConsoleVariableData<bool>* GetData<bool>(IConsoleObject* Object) { return Object->AsVariableBool(); }
	template <> inline TConsoleVariableData<int32>* GetData<int32>(IConsoleObject* Object) { return Object->AsVariableInt(); }
	template <> inline TConsoleVariableData<float>* GetData<float>(IConsoleObject* Object) { return Object->AsVariableFloat(); }
	template <> inline TConsoleVariableData<FString>* GetData<FString>(IConsoleObject* Object) { return Object->AsVariableString(); }
}

/** A console variable of type T (bool, int32, float or FString) that lives as long as this object. */
template <typename T>
class TAutoConsoleVariable : public FAutoConsoleObject
{
public:
	TAutoConsoleVariable(const TCHAR* Name, const T& DefaultValue, const TCHAR* Help, uint32 Flags = ECVF_Default)
		: FAutoConsoleObject(IConsoleManager::Get().RegisterConsoleVariable(Name, DefaultValue, Help, Flags))
	{
		Ref = UE::Console::Private::GetData<T>(Target);
		check(Ref);
	}

	TAutoConsoleVariable(const TCHAR* Name, const T& DefaultValue, const TCHAR* Help, const FConsoleVariableDelegate& Callback, uint32 Flags = ECVF_Default)
		: TAutoConsoleVariable(Name, DefaultValue, Help, Flags)
	{
		AsVariable()->SetOnChangedCallback(Callback);
	}

	T GetValueOnGameThread() const { return Ref->GetValueOnGameThread(); }
	T GetValueOnRenderThread() const { return Ref->GetValueOnRenderThread(); }
	T GetValueOnAnyThread(bool bForceGameThread = false) const { return Ref->GetValueOnAnyThread(bForceGameThread); }

	IConsoleVariable& operator*() { return *AsVariable(); }
	IConsoleVariable* operator->() { return AsVariable(); }

private:
	TConsoleVariableData<T>* Ref = nullptr;
};

/** A console variable over a value the caller owns. */
class FAutoConsoleVariableRef : public FAutoConsoleObject
{
public:
	FAutoConsoleVariableRef(const TCHAR* Name, int32& RefValue, const TCHAR* Help, uint32 Flags = ECVF_Default)
		: FAutoConsoleObject(IConsoleManager::Get().RegisterConsoleVariableRef(Name, RefValue, Help, Flags)) {}
	FAutoConsoleVariableRef(const TCHAR* Name, float& RefValue, const TCHAR* Help, uint32 Flags = ECVF_Default)
		: FAutoConsoleObject(IConsoleManager::Get().RegisterConsoleVariableRef(Name, RefValue, Help, Flags)) {}
	FAutoConsoleVariableRef(const TCHAR* Name, bool& RefValue, const TCHAR* Help, uint32 Flags = ECVF_Default)
		: FAutoConsoleObject(IConsoleManager::Get().RegisterConsoleVariableRef(Name, RefValue, Help, Flags)) {}
	FAutoConsoleVariableRef(const TCHAR* Name, FString& RefValue, const TCHAR* Help, uint32 Flags = ECVF_Default)
		: FAutoConsoleObject(IConsoleManager::Get().RegisterConsoleVariableRef(Name, RefValue, Help, Flags)) {}

	IConsoleVariable& operator*() { return *AsVariable(); }
	IConsoleVariable* operator->() { return AsVariable(); }
};

/** A console command that lives as long as this object. */
class FAutoConsoleCommand : public FAutoConsoleObject
{
public:
	FAutoConsoleCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandDelegate& Command, uint32 Flags = ECVF_Default)
		: FAutoConsoleObject(IConsoleManager::Get().RegisterConsoleCommand(Name, Help, Command, Flags)) {}
	FAutoConsoleCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithArgsDelegate& Command, uint32 Flags = ECVF_Default)
		: FAutoConsoleObject(IConsoleManager::Get().RegisterConsoleCommand(Name, Help, Command, Flags)) {}
	FAutoConsoleCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithWorldAndArgsDelegate& Command, uint32 Flags = ECVF_Default)
		: FAutoConsoleObject(IConsoleManager::Get().RegisterConsoleCommand(Name, Help, Command, Flags)) {}
	FAutoConsoleCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithWorldArgsAndOutputDeviceDelegate& Command, uint32 Flags = ECVF_Default)
		: FAutoConsoleObject(IConsoleManager::Get().RegisterConsoleCommand(Name, Help, Command, Flags)) {}
};

class FAutoConsoleCommandWithWorld : public FAutoConsoleObject
{
public:
	FAutoConsoleCommandWithWorld(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithWorldDelegate& Command, uint32 Flags = ECVF_Default)
		: FAutoConsoleObject(IConsoleManager::Get().RegisterConsoleCommand(Name, Help, Command, Flags)) {}
};

class FAutoConsoleCommandWithWorldAndArgs : public FAutoConsoleObject
{
public:
	FAutoConsoleCommandWithWorldAndArgs(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithWorldAndArgsDelegate& Command, uint32 Flags = ECVF_Default)
		: FAutoConsoleObject(IConsoleManager::Get().RegisterConsoleCommand(Name, Help, Command, Flags)) {}
};

class FAutoConsoleCommandWithOutputDevice : public FAutoConsoleObject
{
public:
	FAutoConsoleCommandWithOutputDevice(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithOutputDeviceDelegate& Command, uint32 Flags = ECVF_Default)
		: FAutoConsoleObject(IConsoleManager::Get().RegisterConsoleCommand(Name, Help, Command, Flags)) {}
};

namespace UE::Console
{
	/** The host's console: runs one line as ProcessUserConsoleInput does, with responses in the log. */
	CORE_API bool ExecuteConsoleCommand(const TCHAR* Line, UWorld* InWorld = nullptr);
}
