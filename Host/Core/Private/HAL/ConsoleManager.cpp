/*
 * Keeps the process-wide registry of console variables and commands and runs typed console lines
 * against it. FConsoleManager maps lower-cased names to owned objects under one mutex, so lookups
 * ignore case. Unregistering with state kept remembers a variable's text value and priority until
 * the same name registers again. Each TConsoleVariable parses text by its type, refuses sets of
 * lower SetBy priority, stores into its own two-slot data block or the owner's referenced value,
 * then fires its callbacks. ProcessUserConsoleInput splits a line into a name and the rest, then
 * either runs a command or shows, explains or sets a variable.
 */
#include "HAL/IConsoleManager.h"

#include "HAL/CriticalSection.h"
#include "Logging/LogMacros.h"
#include "Misc/CString.h"
#include "Misc/OutputDevice.h"
#include "Templates/Tuple.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <string>

DEFINE_LOG_CATEGORY_STATIC(LogConsoleManager, Log, All)
DEFINE_LOG_CATEGORY_STATIC(LogConsoleResponse, Log, All)

const TCHAR* GetConsoleVariableSetByName(EConsoleVariableFlags SetBy)
{
	// Only the SetBy bits choose the name; other flags are masked off, and a priority not listed
	// gives "Unknown".
	switch (uint32(SetBy) & ECVF_SetByMask)
	{
	case ECVF_SetByConstructor: return TEXT("Constructor");
	case ECVF_SetByScalability: return TEXT("Scalability");
	case ECVF_SetByGameSetting: return TEXT("GameSetting");
	case ECVF_SetByProjectSetting: return TEXT("ProjectSetting");
	case ECVF_SetBySystemSettingsIni: return TEXT("SystemSettingsIni");
	case ECVF_SetByDeviceProfile: return TEXT("DeviceProfile");
	case ECVF_SetByGameOverride: return TEXT("GameOverride");
	case ECVF_SetByConsoleVariablesIni: return TEXT("ConsoleVariablesIni");
	case ECVF_SetByCommandline: return TEXT("Commandline");
	case ECVF_SetByCode: return TEXT("Code");
	case ECVF_SetByConsole: return TEXT("Console");
	default: return TEXT("Unknown");
	}
}

namespace
{
	class FConsoleManager;
	FConsoleManager& GetManager();
	IConsoleThreadPropagation* GetThreadPropagation();

	std::string ToNarrow(const FString& Text)
	{
		return ToUTF8(Text);
	}

	bool ParseBoolWord(const FString& Trimmed, bool& Out)
	{
		// These are exact, case-sensitive words: "True" is not one, and it then fails as a number
		// too.
		if (Trimmed == TEXT("true") || Trimmed == TEXT("on") || Trimmed == TEXT("yes"))
		{
			Out = true;
			return true;
		}
		if (Trimmed == TEXT("false") || Trimmed == TEXT("off") || Trimmed == TEXT("no"))
		{
			Out = false;
			return true;
		}
		return false;
	}

	// Text to value. Numbers must be numbers: "abc" for an int variable is refused rather than read as 0.
	bool ParseValue(const TCHAR* Text, double& Out)
	{
		const FString Trimmed = FString(Text).TrimStartAndEnd();
		bool bWord = false;
		if (ParseBoolWord(Trimmed, bWord))
		{
			Out = bWord ? 1.0 : 0.0;
			return true;
		}
		const std::string Narrow = ToNarrow(Trimmed);
		// An empty or whitespace-only text is refused.
		if (Narrow.empty())
		{
			return false;
		}
		char* End = nullptr;
		// Cleared so that ERANGE can only come from this strtod call.
		errno = 0;
		const double Value = std::strtod(Narrow.c_str(), &End);
		// Trailing text refuses the value ("12abc" stops at 'a'), as does overflow ("1e999").
		// strtod also accepts forms such as hexadecimal "0x10" and "inf".
		if (*End != 0 || errno == ERANGE)
		{
			return false;
		}
		Out = Value;
		return true;
	}

	bool ParseValue(const TCHAR* Text, int32& Out)
	{
		double Value = 0.0;
		// Out-of-range values are refused: "3000000000" fails, while "2.9" gives 2 and "-2.9"
		// gives -2.
		if (!ParseValue(Text, Value) || Value < -2147483648.0 || Value > 2147483647.0)
		{
			return false;
		}
		// Fractions truncate toward zero, as the engine's integer conversion does.
		Out = int32(Value);
		return true;
	}

	bool ParseValue(const TCHAR* Text, float& Out)
	{
		double Value = 0.0;
		if (!ParseValue(Text, Value))
		{
			return false;
		}
		Out = float(Value);
		return true;
	}

	bool ParseValue(const TCHAR* Text, bool& Out)
	{
		double Value = 0.0;
		if (!ParseValue(Text, Value))
		{
			return false;
		}
		// Any nonzero number is true: "0.5" is true, while "0" and "off" are false.
		Out = Value != 0.0;
		return true;
	}

	bool ParseValue(const TCHAR* Text, FString& Out)
	{
		// Strings take the text untrimmed and never refuse it.
		Out = Text;
		return true;
	}

	/** Whether Text parses as a value of Variable's type; any text is a string's. */
	bool CanTakeValue(IConsoleVariable& Variable, const TCHAR* Text)
	{
		int32 AsInt = 0;
		float AsFloat = 0.0f;
		bool AsBool = false;
		// Used on console input before Set, so a bad value can be reported on the output device.
		return Variable.IsVariableInt()  ? ParseValue(Text, AsInt)
			: Variable.IsVariableFloat() ? ParseValue(Text, AsFloat)
			: Variable.IsVariableBool()  ? ParseValue(Text, AsBool)
										 : true;
	}

	FString ValueToString(int32 Value) { return FString::Printf(TEXT("%d"), Value); }
	FString ValueToString(float Value) { return FString::SanitizeFloat(Value, 0); }
	FString ValueToString(bool Value) { return FString(Value ? TEXT("true") : TEXT("false")); }
	FString ValueToString(const FString& Value) { return Value; }

	// Reading across types: numbers test against zero, and float to int truncates (2.7 gives 2). A
	// string variable parses its text, and text that fails to parse reads as false or 0.
	template <typename T> bool ValueAsBool(const T& Value) { return Value != T(0); }
	template <> bool ValueAsBool<FString>(const FString& Value)
	{
		bool Result = false;
		return ParseValue(*Value, Result) && Result;
	}
	template <typename T> int32 ValueAsInt(const T& Value) { return int32(Value); }
	template <> int32 ValueAsInt<FString>(const FString& Value)
	{
		int32 Result = 0;
		return ParseValue(*Value, Result) ? Result : 0;
	}
	template <typename T> float ValueAsFloat(const T& Value) { return float(Value); }
	template <> float ValueAsFloat<FString>(const FString& Value)
	{
		float Result = 0.0f;
		return ParseValue(*Value, Result) ? Result : 0.0f;
	}

	/** Flags and help shared by variables and commands. */
	template <typename BaseType>
	class TConsoleObjectBase : public BaseType
	{
	public:
		// A null help becomes empty text, as in SetHelp.
		TConsoleObjectBase(const TCHAR* InHelp, EConsoleVariableFlags InFlags)
			: Help(InHelp ? InHelp : TEXT(""))
			, Flags(InFlags)
		{
		}

		virtual const TCHAR* GetHelp() const override { return *Help; }
		virtual void SetHelp(const TCHAR* Value) override { Help = Value ? Value : TEXT(""); }
		virtual EConsoleVariableFlags GetFlags() const override { return Flags; }
		virtual void SetFlags(const EConsoleVariableFlags Value) override { Flags = Value; }

	protected:
		FString Help;
		EConsoleVariableFlags Flags;
	};

	/** A variable of type T whose storage is either its own data block or a reference the owner gave. */
	template <typename T>
	class TConsoleVariable : public TConsoleObjectBase<IConsoleVariable>
	{
	public:
		// A non-null InRefValue makes the owner's variable the storage; Default keeps the
		// registration value for GetDefaultValue.
		TConsoleVariable(const T& DefaultValue, const TCHAR* InHelp, EConsoleVariableFlags InFlags, T* InRefValue)
			: TConsoleObjectBase<IConsoleVariable>(InHelp, InFlags)
			, Data(DefaultValue)
			, RefValue(InRefValue)
			, Default(DefaultValue)
		{
		}

		virtual void Set(const TCHAR* InValue, EConsoleVariableFlags SetBy) override
		{
			T Parsed{};
			// A refused parse logs a warning and changes nothing: not the value, the priority or
			// the callbacks.
			if (!ParseValue(InValue ? InValue : TEXT(""), Parsed))
			{
				UE_LOG(LogConsoleManager, Warning, TEXT("'%s' is not a valid value for the console variable '%s'; it keeps '%s'."),
					InValue ? InValue : TEXT(""), *GetName(), *GetString());
				return;
			}
			SetValue(Parsed, SetBy);
		}

		// Numeric sets pass both a float form and a truncated int form, and SetFromNumber picks
		// the one matching T: Set(2.7f) on an int variable stores 2.
		virtual void Set(bool InValue, EConsoleVariableFlags SetBy) override { SetFromNumber(InValue ? 1.0f : 0.0f, InValue ? 1 : 0, SetBy); }
		virtual void Set(int32 InValue, EConsoleVariableFlags SetBy) override { SetFromNumber(float(InValue), InValue, SetBy); }
		virtual void Set(float InValue, EConsoleVariableFlags SetBy) override { SetFromNumber(InValue, int32(InValue), SetBy); }

		virtual bool GetBool() const override { return ValueAsBool(Current()); }
		virtual int32 GetInt() const override { return ValueAsInt(Current()); }
		virtual float GetFloat() const override { return ValueAsFloat(Current()); }
		virtual FString GetString() const override { return ValueToString(Current()); }
		virtual FString GetDefaultValue() const override { return ValueToString(Default); }

		virtual FConsoleVariableMulticastDelegate& OnChangedDelegate() override { return OnChanged; }
		virtual void SetOnChangedCallback(const FConsoleVariableDelegate& Callback) override { OnChangedCallback = Callback; }

		// Type queries compare T at compile time, so exactly one is true for each instantiation.
		virtual bool IsVariableBool() const override { return std::is_same_v<T, bool>; }
		virtual bool IsVariableInt() const override { return std::is_same_v<T, int32>; }
		virtual bool IsVariableFloat() const override { return std::is_same_v<T, float>; }
		virtual bool IsVariableString() const override { return std::is_same_v<T, FString>; }

		virtual TConsoleVariableData<bool>* AsVariableBool() override { return AsData<bool>(); }
		virtual TConsoleVariableData<int32>* AsVariableInt() override { return AsData<int32>(); }
		virtual TConsoleVariableData<float>* AsVariableFloat() override { return AsData<float>(); }
		virtual TConsoleVariableData<FString>* AsVariableString() override { return AsData<FString>(); }

		/** Takes over a remembered value without a priority check: it was accepted before. */
		void RestoreState(const FString& Value, EConsoleVariableFlags SetBy)
		{
			T Parsed{};
			if (ParseValue(*Value, Parsed))
			{
				// Unlike SetValue, no callbacks fire here; only the SetBy bits are replaced.
				Flags = EConsoleVariableFlags((uint32(Flags) & ~uint32(ECVF_SetByMask)) | (uint32(SetBy) & ECVF_SetByMask));
				Store(Parsed);
			}
		}

	private:
		FString GetName() const;

		// A reference variable reads the owner's value; otherwise the value comes from slot 0 of
		// the data block.
		const T& Current() const { return RefValue ? *RefValue : Data.ShadowedValue[0]; }

		template <typename U>
		TConsoleVariableData<U>* AsData()
		{
			// Only the matching type yields a pointer; every other As call returns null.
			if constexpr (std::is_same_v<T, U>)
			{
				// A reference variable has no data block of its own to hand out.
				return RefValue ? nullptr : &Data;
			}
			else
			{
				return nullptr;
			}
		}

		void SetFromNumber(float AsFloat, int32 AsInt, EConsoleVariableFlags SetBy)
		{
			if constexpr (std::is_same_v<T, FString>)
			{
				// Whole numbers keep an integer form: Set(3) stores "3", while Set(2.5f) compares
				// 2.0 with 2.5 and stores the float form.
				SetValue(float(AsInt) == AsFloat ? ValueToString(AsInt) : ValueToString(AsFloat), SetBy);
			}
			else if constexpr (std::is_same_v<T, bool>)
			{
				// Tested on the float form, so Set(0.4f) gives true even though its int form is 0.
				SetValue(AsFloat != 0.0f, SetBy);
			}
			else if constexpr (std::is_same_v<T, int32>)
			{
				SetValue(AsInt, SetBy);
			}
			else
			{
				SetValue(AsFloat, SetBy);
			}
		}

		bool CanChange(EConsoleVariableFlags SetBy) const
		{
			const uint32 OldPriority = uint32(Flags) & ECVF_SetByMask;
			const uint32 NewPriority = uint32(SetBy) & ECVF_SetByMask;
			// Equal priority may overwrite, so the later of two sets from one source wins; a lower
			// priority is logged and dropped.
			if (NewPriority < OldPriority)
			{
				UE_LOG(LogConsoleManager, Log, TEXT("Setting the console variable '%s' with 'SetBy%s' was ignored as it is lower priority than the previous 'SetBy%s'. Value remains '%s'"),
					*GetName(), GetConsoleVariableSetByName(SetBy), GetConsoleVariableSetByName(Flags), *GetString());
				return false;
			}
			return true;
		}

		void SetValue(const T& Value, EConsoleVariableFlags SetBy)
		{
			if (!CanChange(SetBy))
			{
				return;
			}
			// Only the SetBy bits change; other flags stay. The value is stored before the
			// callbacks, so they see the new value, and the single callback runs before the
			// multicast.
			Flags = EConsoleVariableFlags((uint32(Flags) & ~uint32(ECVF_SetByMask)) | (uint32(SetBy) & ECVF_SetByMask));
			Store(Value);
			OnChangedCallback.ExecuteIfBound(this);
			OnChanged.Broadcast(this);
		}

		void Store(const T& Value)
		{
			// The referenced value gets no shadow copy or propagation.
			if (RefValue)
			{
				*RefValue = Value;
				return;
			}
			// Slot 0 is what this side reads through Current.
			Data.ShadowedValue[0] = Value;
			// Slot 1 is handed to the registered propagation only for render-thread-safe
			// variables; otherwise, or when none is registered, it is written at once.
			IConsoleThreadPropagation* Propagation = TestFlags(ECVF_RenderThreadSafe) ? GetThreadPropagation() : nullptr;
			if (Propagation)
			{
				Propagation->OnCVarChange(Data.ShadowedValue[1], Value);
			}
			else
			{
				Data.ShadowedValue[1] = Value;
			}
		}

		TConsoleVariableData<T> Data;
		T* RefValue;
		T Default;
		FConsoleVariableMulticastDelegate OnChanged;
		FConsoleVariableDelegate OnChangedCallback;
	};

	/** A command bound to one of the delegate shapes; it passes what that shape takes. */
	class FConsoleCommand : public TConsoleObjectBase<IConsoleCommand>
	{
	public:
		using FRunner = TDelegate<void(const TArray<FString>&, UWorld*, FOutputDevice&)>;

		// The runner is always a bound lambda, so bBound records whether the caller's delegate was
		// bound at registration; if it was not, Execute returns false.
		FConsoleCommand(const TCHAR* InHelp, EConsoleVariableFlags InFlags, FRunner InRunner, bool bInBound)
			: TConsoleObjectBase<IConsoleCommand>(InHelp, InFlags)
			, Runner(MoveTemp(InRunner))
			, bBound(bInBound)
		{
		}

		virtual bool Execute(const TArray<FString>& Args, UWorld* InWorld, FOutputDevice& OutputDevice) override
		{
			if (!bBound)
			{
				return false;
			}
			return Runner.ExecuteIfBound(Args, InWorld, OutputDevice);
		}

	private:
		FRunner Runner;
		bool bBound;
	};

	/** Sends command output to the log when the caller gave no device. */
	class FLogOutputDevice : public FOutputDevice
	{
	public:
		// Lower verbosity values are more severe, so the middle branch takes Warning, and Log and
		// finer levels become Display. Category is ignored.
		virtual void Serialize(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName& Category) override
		{
			(void)Category;
			// An answer that reports failure stays an error, so that whoever runs the command can tell.
			if (Verbosity == ELogVerbosity::Fatal || Verbosity == ELogVerbosity::Error)
			{
				UE_LOG(LogConsoleResponse, Error, TEXT("%s"), Text);
			}
			else if (Verbosity <= ELogVerbosity::Warning)
			{
				UE_LOG(LogConsoleResponse, Warning, TEXT("%s"), Text);
			}
			else
			{
				UE_LOG(LogConsoleResponse, Display, TEXT("%s"), Text);
			}
		}
	};

	// Holds what UnregisterConsoleObject keeps for a variable: its text value and its SetBy bits.
	struct FKeptState
	{
		FString Value;
		EConsoleVariableFlags SetBy;
	};

	class FConsoleManager : public IConsoleManager
	{
	public:
		virtual IConsoleVariable* RegisterConsoleVariable(const TCHAR* Name, bool DefaultValue, const TCHAR* Help, uint32 Flags) override { return AddVariable<bool>(Name, DefaultValue, Help, Flags, nullptr); }
		virtual IConsoleVariable* RegisterConsoleVariable(const TCHAR* Name, int32 DefaultValue, const TCHAR* Help, uint32 Flags) override { return AddVariable<int32>(Name, DefaultValue, Help, Flags, nullptr); }
		virtual IConsoleVariable* RegisterConsoleVariable(const TCHAR* Name, float DefaultValue, const TCHAR* Help, uint32 Flags) override { return AddVariable<float>(Name, DefaultValue, Help, Flags, nullptr); }
		virtual IConsoleVariable* RegisterConsoleVariable(const TCHAR* Name, const TCHAR* DefaultValue, const TCHAR* Help, uint32 Flags) override { return AddVariable<FString>(Name, FString(DefaultValue), Help, Flags, nullptr); }
		virtual IConsoleVariable* RegisterConsoleVariable(const TCHAR* Name, const FString& DefaultValue, const TCHAR* Help, uint32 Flags) override { return AddVariable<FString>(Name, DefaultValue, Help, Flags, nullptr); }
		virtual IConsoleVariable* RegisterConsoleVariableRef(const TCHAR* Name, bool& RefValue, const TCHAR* Help, uint32 Flags) override { return AddVariable<bool>(Name, RefValue, Help, Flags, &RefValue); }
		virtual IConsoleVariable* RegisterConsoleVariableRef(const TCHAR* Name, int32& RefValue, const TCHAR* Help, uint32 Flags) override { return AddVariable<int32>(Name, RefValue, Help, Flags, &RefValue); }
		virtual IConsoleVariable* RegisterConsoleVariableRef(const TCHAR* Name, float& RefValue, const TCHAR* Help, uint32 Flags) override { return AddVariable<float>(Name, RefValue, Help, Flags, &RefValue); }
		virtual IConsoleVariable* RegisterConsoleVariableRef(const TCHAR* Name, FString& RefValue, const TCHAR* Help, uint32 Flags) override { return AddVariable<FString>(Name, RefValue, Help, Flags, &RefValue); }

		virtual IConsoleCommand* RegisterConsoleCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandDelegate& Command, uint32 Flags) override
		{
			// Each lambda copies the caller's delegate and passes on only what that delegate's
			// shape takes.
			return AddCommand(Name, Help, Flags, Command.IsBound(), FConsoleCommand::FRunner::CreateLambda([Command](const TArray<FString>&, UWorld*, FOutputDevice&) { Command.ExecuteIfBound(); }));
		}
		virtual IConsoleCommand* RegisterConsoleCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithArgsDelegate& Command, uint32 Flags) override
		{
			return AddCommand(Name, Help, Flags, Command.IsBound(), FConsoleCommand::FRunner::CreateLambda([Command](const TArray<FString>& Args, UWorld*, FOutputDevice&) { Command.ExecuteIfBound(Args); }));
		}
		virtual IConsoleCommand* RegisterConsoleCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithWorldDelegate& Command, uint32 Flags) override
		{
			return AddCommand(Name, Help, Flags, Command.IsBound(), FConsoleCommand::FRunner::CreateLambda([Command](const TArray<FString>&, UWorld* World, FOutputDevice&) { Command.ExecuteIfBound(World); }));
		}
		virtual IConsoleCommand* RegisterConsoleCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithWorldAndArgsDelegate& Command, uint32 Flags) override
		{
			return AddCommand(Name, Help, Flags, Command.IsBound(), FConsoleCommand::FRunner::CreateLambda([Command](const TArray<FString>& Args, UWorld* World, FOutputDevice&) { Command.ExecuteIfBound(Args, World); }));
		}
		virtual IConsoleCommand* RegisterConsoleCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithOutputDeviceDelegate& Command, uint32 Flags) override
		{
			return AddCommand(Name, Help, Flags, Command.IsBound(), FConsoleCommand::FRunner::CreateLambda([Command](const TArray<FString>&, UWorld*, FOutputDevice& Ar) { Command.ExecuteIfBound(Ar); }));
		}
		virtual IConsoleCommand* RegisterConsoleCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithWorldArgsAndOutputDeviceDelegate& Command, uint32 Flags) override
		{
			return AddCommand(Name, Help, Flags, Command.IsBound(), FConsoleCommand::FRunner::CreateLambda([Command](const TArray<FString>& Args, UWorld* World, FOutputDevice& Ar) { Command.ExecuteIfBound(Args, World, Ar); }));
		}

		virtual void UnregisterConsoleObject(IConsoleObject* Object, bool bKeepState) override
		{
			// Null is ignored; an object that is not registered is not found, and nothing happens.
			if (!Object)
			{
				return;
			}
			FScopeLock Lock(&Mutex);
			// A linear search, because the map is keyed by name, not by object.
			for (auto It = Objects.begin(); It != Objects.end(); ++It)
			{
				if (It->second.Object == Object)
				{
					RemoveLocked(It, bKeepState);
					return;
				}
			}
		}

		virtual void UnregisterConsoleObject(const TCHAR* Name, bool bKeepState) override
		{
			FScopeLock Lock(&Mutex);
			// MakeKey lower-cases, so "Foo" finds an object registered as "foo".
			auto It = Objects.find(MakeKey(Name));
			if (It != Objects.end())
			{
				RemoveLocked(It, bKeepState);
			}
		}

		virtual IConsoleVariable* FindConsoleVariable(const TCHAR* Name, bool bTrackFrequentCalls) const override
		{
			IConsoleObject* Object = FindConsoleObject(Name, bTrackFrequentCalls);
			return Object ? Object->AsVariable() : nullptr;
		}

		virtual IConsoleObject* FindConsoleObject(const TCHAR* Name, bool bTrackFrequentCalls) const override
		{
			(void)bTrackFrequentCalls;
			FScopeLock Lock(&Mutex);
			auto It = Objects.find(MakeKey(Name));
			return It == Objects.end() ? nullptr : It->second.Object;
		}

		// A linear scan that returns the name as registered, or empty text when the object is not
		// registered.
		virtual FString FindConsoleObjectName(const IConsoleObject* Object) const override
		{
			FScopeLock Lock(&Mutex);
			for (const auto& Pair : Objects)
			{
				if (Pair.second.Object == Object)
				{
					return Pair.second.Name;
				}
			}
			return FString();
		}

		virtual void ForEachConsoleObjectThatStartsWith(const FConsoleObjectVisitor& Visitor, const TCHAR* ThatStartsWith) const override
		{
			TArray<TPair<FString, IConsoleObject*>> Matches;
			{
				FScopeLock Lock(&Mutex);
				// Keys are sorted, so all keys with the prefix lie together from lower_bound: for
				// "r." the scan takes "r.a" and "r.b" and stops at "s.x". An empty prefix takes
				// every object.
				const std::u16string Prefix = MakeKey(ThatStartsWith ? ThatStartsWith : TEXT(""));
				for (auto It = Objects.lower_bound(Prefix); It != Objects.end() && It->first.compare(0, Prefix.size(), Prefix) == 0; ++It)
				{
					Matches.Add(TPair<FString, IConsoleObject*>(It->second.Name, It->second.Object));
				}
			}
			// The visitor runs unlocked so it may register or unregister objects itself.
			for (const TPair<FString, IConsoleObject*>& Match : Matches)
			{
				Visitor.ExecuteIfBound(*Match.Key, Match.Value);
			}
		}

		virtual bool ProcessUserConsoleInput(const TCHAR* InInput, FOutputDevice& Ar, UWorld* InWorld) override;

		virtual void RegisterThreadPropagation(uint32 ThreadId, IConsoleThreadPropagation* InCallback) override
		{
			(void)ThreadId;
			FScopeLock Lock(&Mutex);
			// There is one target for all threads: ThreadId is ignored, and each call replaces the
			// last.
			ThreadPropagation = InCallback;
		}

		IConsoleThreadPropagation* GetPropagation()
		{
			// Read under the lock, because RegisterThreadPropagation may replace it.
			FScopeLock Lock(&Mutex);
			return ThreadPropagation;
		}

	private:
		struct FEntry
		{
			FString Name;
			IConsoleObject* Object;
		};

		static std::u16string MakeKey(const TCHAR* Name)
		{
			// Null becomes the empty key, which AddLocked refuses.
			std::u16string Key = Name ? Name : u"";
			for (char16_t& Char : Key)
			{
				Char = FChar::ToLower(Char);
			}
			return Key;
		}

		template <typename T>
		IConsoleVariable* AddVariable(const TCHAR* Name, const T& DefaultValue, const TCHAR* Help, uint32 Flags, T* RefValue)
		{
			// Objects are always born at constructor priority, whatever SetBy bits the caller passed.
			const EConsoleVariableFlags BirthFlags = EConsoleVariableFlags(Flags & ~uint32(ECVF_SetByMask));
			// Built before locking and deleted again if the name is refused.
			auto* Variable = new TConsoleVariable<T>(DefaultValue, Help, BirthFlags, RefValue);
			FKeptState Kept;
			bool bHadKept = false;
			{
				FScopeLock Lock(&Mutex);
				// A refused name (empty or already taken) returns null.
				if (!AddLocked(Name, Variable))
				{
					delete Variable;
					return nullptr;
				}
				// A kept state is consumed here and erased whether or not it is restored.
				auto KeptIt = KeptStates.find(MakeKey(Name));
				if (KeptIt != KeptStates.end())
				{
					Kept = KeptIt->second;
					bHadKept = true;
					KeptStates.erase(KeptIt);
				}
			}
			// Restored outside the lock, since Store may look up the propagation under the same
			// mutex. A kept state at constructor priority is dropped, leaving the new default.
			if (bHadKept && (uint32(Kept.SetBy) & ECVF_SetByMask) != ECVF_SetByConstructor)
			{
				Variable->RestoreState(Kept.Value, Kept.SetBy);
			}
			return Variable;
		}

		IConsoleCommand* AddCommand(const TCHAR* Name, const TCHAR* Help, uint32 Flags, bool bBound, FConsoleCommand::FRunner Runner)
		{
			// Commands are also stored at constructor priority.
			auto* Command = new FConsoleCommand(Help, EConsoleVariableFlags(Flags & ~uint32(ECVF_SetByMask)), MoveTemp(Runner), bBound);
			FScopeLock Lock(&Mutex);
			if (!AddLocked(Name, Command))
			{
				delete Command;
				return nullptr;
			}
			return Command;
		}

		bool AddLocked(const TCHAR* Name, IConsoleObject* Object)
		{
			const std::u16string Key = MakeKey(Name);
			// ensureMsgf reports without stopping; the caller then gets null.
			if (Key.empty())
			{
				ensureMsgf(false, TEXT("A console object needs a name."));
				return false;
			}
			// Keys are lower-cased, so "Foo" and "foo" collide.
			if (Objects.count(Key) > 0)
			{
				ensureMsgf(false, TEXT("Console object named '%s' already exists but is being registered again."), Name);
				return false;
			}
			// The entry keeps the name as given, for display.
			Objects.emplace(Key, FEntry{FString(Name), Object});
			return true;
		}

		template <typename IteratorType>
		void RemoveLocked(IteratorType It, bool bKeepState)
		{
			// Only variables keep state, as their text value and SetBy bits under the lower-cased
			// key; commands are not kept. The object is erased and deleted, so pointers handed out
			// for it must not be used afterwards.
			IConsoleObject* Object = It->second.Object;
			if (bKeepState)
			{
				if (IConsoleVariable* Variable = Object->AsVariable())
				{
					KeptStates[It->first] = FKeptState{Variable->GetString(), EConsoleVariableFlags(uint32(Variable->GetFlags()) & ECVF_SetByMask)};
				}
			}
			Objects.erase(It);
			delete Object;
		}

		// Objects owns every registered object, and KeptStates holds values waiting for a name to
		// register again. The mutex is mutable so that const lookups can lock.
		mutable FCriticalSection Mutex;
		std::map<std::u16string, FEntry> Objects;
		std::map<std::u16string, FKeptState> KeptStates;
		IConsoleThreadPropagation* ThreadPropagation = nullptr;
	};

	/** Splits at whitespace; double quotes group words into one argument and are removed. */
	TArray<FString> SplitArguments(const FString& Text)
	{
		// For a "b c" d the arguments are a, b c and d; ab"c d" gives abc d. A lone pair of quotes
		// gives one empty argument, because a quote alone marks an argument. An unclosed quote
		// runs to the end.
		TArray<FString> Args;
		FString Current;
		bool bInQuotes = false;
		bool bHasArgument = false;
		for (int32 Index = 0; Index < Text.Len(); ++Index)
		{
			const TCHAR Char = Text[Index];
			if (Char == u'"')
			{
				bInQuotes = !bInQuotes;
				bHasArgument = true;
			}
			else if (!bInQuotes && FChar::IsWhitespace(Char))
			{
				if (bHasArgument)
				{
					Args.Add(Current);
					Current.Empty();
					bHasArgument = false;
				}
			}
			else
			{
				Current.AppendChar(Char);
				bHasArgument = true;
			}
		}
		// A final argument with no trailing whitespace is added here.
		if (bHasArgument)
		{
			Args.Add(Current);
		}
		return Args;
	}

	bool FConsoleManager::ProcessUserConsoleInput(const TCHAR* InInput, FOutputDevice& Ar, UWorld* InWorld)
	{
		// The name is the text before the first whitespace, and the trimmed remainder is Rest.
		const FString Line = FString(InInput ? InInput : TEXT("")).TrimStartAndEnd();
		int32 NameEnd = 0;
		while (NameEnd < Line.Len() && !FChar::IsWhitespace(Line[NameEnd]))
		{
			++NameEnd;
		}
		const FString Name = Line.Left(NameEnd);
		const FString Rest = Line.Mid(NameEnd).TrimStartAndEnd();
		// An empty or whitespace-only line is not handled.
		if (Name.IsEmpty())
		{
			return false;
		}

		IConsoleObject* Object = FindConsoleObject(*Name, false);
		if (!Object)
		{
			// An unknown name returns false, leaving the line unhandled.
			return false;
		}
		// Responses show the registered spelling, not the one typed.
		const FString DisplayName = FindConsoleObjectName(Object);

		if (IConsoleCommand* Command = Object->AsCommand())
		{
			// A command's result is what Execute returns; once a variable is found, every path
			// below returns true.
			return Command->Execute(SplitArguments(Rest), InWorld, Ar);
		}

		// Anything found that is not a command is treated as a variable.
		IConsoleVariable* Variable = Object->AsVariable();
		if (Rest.IsEmpty())
		{
			// A bare name prints the value and the priority that set it.
			Ar.Logf(TEXT("%s = \"%s\"      LastSetBy: %s"), *DisplayName, *Variable->GetString(), GetConsoleVariableSetByName(Variable->GetFlags()));
			return true;
		}
		if (Rest == TEXT("?"))
		{
			// A lone "?" prints the help instead of setting the value.
			Ar.Logf(TEXT("HELP for '%s':\n%s"), *DisplayName, Variable->GetHelp());
			return true;
		}
		// Read-only is reported as an error, yet the line still counts as handled.
		if (Variable->TestFlags(ECVF_ReadOnly))
		{
			Ar.Log(ELogVerbosity::Error, FString::Printf(TEXT("Error: %s is read only!"), *DisplayName));
			return true;
		}
		const TArray<FString> Args = SplitArguments(Rest);
		// One argument gives its unquoted text: r.X "a b" sets a b. Otherwise the raw rest is
		// used, quotes and all: r.X "a" b sets "a" b.
		const FString Value = Args.Num() == 1 ? Args[0] : Rest;
		// Typed at the console, a value the variable cannot take is the command's error, not only the log's warning.
		if (!CanTakeValue(*Variable, *Value))
		{
			Ar.Log(ELogVerbosity::Error, FString::Printf(TEXT("'%s' is not a valid value for %s; it keeps '%s'."), *Value, *DisplayName, *Variable->GetString()));
			return true;
		}
		// A set refused for priority is only logged, and the line then echoes the unchanged value.
		Variable->Set(*Value, ECVF_SetByConsole);
		Ar.Logf(TEXT("%s = \"%s\""), *DisplayName, *Variable->GetString());
		return true;
	}

	FConsoleManager& GetManager()
	{
		// Never destroyed: libraries unloading at exit still unregister their objects through it.
		static FConsoleManager* Singleton = new FConsoleManager();
		return *Singleton;
	}

	IConsoleThreadPropagation* GetThreadPropagation()
	{
		return GetManager().GetPropagation();
	}

	template <typename T>
	FString TConsoleVariable<T>::GetName() const
	{
		// Found by searching the registry, so the name is empty once the variable is unregistered.
		return GetManager().FindConsoleObjectName(this);
	}
}

// Every caller gets the one manager from GetManager.
IConsoleManager& IConsoleManager::Get()
{
	return GetManager();
}

namespace UE::Console
{
	/** Runs a console line, writing responses to the log. */
	CORE_API bool ExecuteConsoleCommand(const TCHAR* Line, UWorld* InWorld)
	{
		// Errors and warnings in the command's answer keep their level in the log; everything else
		// is logged as Display.
		FLogOutputDevice LogDevice;
		return IConsoleManager::Get().ProcessUserConsoleInput(Line, LogDevice, InWorld);
	}
}
