/*
 * Single-cast and multicast delegates built on std::function. A TDelegate stores three things: the
 * callable that runs, an optional liveness check, and an untyped pointer to the bound object. The
 * Bind and Create helpers differ only in how they fill these three. A TMulticastDelegate keeps an
 * ordered vector of handle-and-delegate pairs. Broadcast copies that vector and runs each binding
 * whose liveness check still passes. The macros at the end only declare type aliases for these two
 * templates.
 */
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "Misc/AssertionMacros.h"
#include "Templates/SharedPointer.h"
#include "Templates/UnrealTemplate.h"

#include <atomic>
#include <functional>
#include <type_traits>
#include <vector>

/** Identifies one binding of a multicast delegate so that it can be removed. */
class CORE_API FDelegateHandle
{
public:
	enum EGenerateNewHandleType
	{
		GenerateNewHandle
	};

	// A default handle has Id 0, so IsValid is false for it.
	FDelegateHandle() = default;
	explicit FDelegateHandle(EGenerateNewHandleType);

	bool IsValid() const { return Id != 0; }
	void Reset() { Id = 0; }
	bool operator==(const FDelegateHandle& Other) const { return Id == Other.Id; }
	bool operator!=(const FDelegateHandle& Other) const { return Id != Other.Id; }
	friend uint32 GetTypeHash(const FDelegateHandle& Handle) { return GetTypeHash(Handle.Id); }

private:
	uint64 Id = 0;
};

template <typename FuncType> class TDelegate;
template <typename FuncType> class TMulticastDelegate;

/**
 * A single-cast delegate. Bindings to an engine object (UObject) or a shared pointer hold it
 * weakly: once the object is gone the delegate reports unbound and does not run.
 */
template <typename Ret, typename... ParamTypes>
class TDelegate<Ret(ParamTypes...)>
{
public:
	using FuncType = Ret(ParamTypes...);

	TDelegate() = default;

	template <typename FunctorType, typename... VarTypes>
	static TDelegate CreateLambda(FunctorType&& Functor, VarTypes&&... Vars)
	{
		TDelegate Result;
		Result.BindLambda(Forward<FunctorType>(Functor), Forward<VarTypes>(Vars)...);
		return Result;
	}
	template <typename... VarTypes>
	static TDelegate CreateStatic(Ret (*Function)(ParamTypes..., std::decay_t<VarTypes>...), VarTypes&&... Vars)
	{
		TDelegate Result;
		Result.BindStatic(Function, Forward<VarTypes>(Vars)...);
		return Result;
	}
	template <typename UserClass, typename MethodType, typename... VarTypes>
	static TDelegate CreateRaw(UserClass* Object, MethodType Method, VarTypes&&... Vars)
	{
		TDelegate Result;
		Result.BindRaw(Object, Method, Forward<VarTypes>(Vars)...);
		return Result;
	}
	template <typename UserClass, typename MethodType, typename... VarTypes>
	static TDelegate CreateSP(const TSharedRef<UserClass>& Object, MethodType Method, VarTypes&&... Vars)
	{
		TDelegate Result;
		Result.BindSP(Object, Method, Forward<VarTypes>(Vars)...);
		return Result;
	}
	template <typename UserClass, typename MethodType, typename... VarTypes>
	static TDelegate CreateSP(UserClass* Object, MethodType Method, VarTypes&&... Vars)
	{
		return CreateSP(StaticCastSharedRef<UserClass>(Object->AsShared()), Method, Forward<VarTypes>(Vars)...);
	}
	template <typename UserClass, typename MethodType, typename... VarTypes>
	static TDelegate CreateUObject(UserClass* Object, MethodType Method, VarTypes&&... Vars)
	{
		TDelegate Result;
		Result.BindUObject(Object, Method, Forward<VarTypes>(Vars)...);
		return Result;
	}
	template <typename UserClass, typename FunctorType>
	static TDelegate CreateWeakLambda(UserClass* Object, FunctorType&& Functor)
	{
		TDelegate Result;
		Result.BindWeakLambda(Object, Forward<FunctorType>(Functor));
		return Result;
	}

	template <typename FunctorType, typename... VarTypes>
	void BindLambda(FunctorType&& Functor, VarTypes&&... Vars)
	{
		// Payload values are captured by value and passed after the call's own arguments. For
		// TDelegate<void(int)>, BindLambda(F, 5) followed by Execute(1) calls F(1, 5). The lambda
		// is mutable so the functor and payload can change state between calls.
		Bind([Functor = Forward<FunctorType>(Functor), ... Vars = Forward<VarTypes>(Vars)](ParamTypes... Params) mutable -> Ret {
			return Functor(Forward<ParamTypes>(Params)..., Vars...);
		},
			nullptr, nullptr);
	}
	template <typename... VarTypes>
	void BindStatic(Ret (*Function)(ParamTypes..., std::decay_t<VarTypes>...), VarTypes&&... Vars)
	{
		Bind([Function, ... Vars = Forward<VarTypes>(Vars)](ParamTypes... Params) mutable -> Ret {
			return Function(Forward<ParamTypes>(Params)..., Vars...);
		},
			nullptr, nullptr);
	}
	template <typename UserClass, typename MethodType, typename... VarTypes>
	void BindRaw(UserClass* Object, MethodType Method, VarTypes&&... Vars)
	{
		// No liveness check is stored, so this binding counts as bound for as long as it is set,
		// whatever happens to Object. Object is still recorded so that IsBoundToObject and
		// RemoveAll can match it.
		Bind(MakeMethodCall(Object, Method, Forward<VarTypes>(Vars)...), nullptr, Object);
	}
	template <typename UserClass, typename MethodType, typename... VarTypes>
	void BindSP(const TSharedRef<UserClass>& Object, MethodType Method, VarTypes&&... Vars)
	{
		// Only the weak pointer is checked for liveness; the call itself goes through the raw
		// pointer captured by MakeMethodCall. Once the shared object is gone, IsBound is false,
		// ExecuteIfBound skips the call and Execute fails its check.
		TWeakPtr<UserClass> Weak(Object);
		Bind(
			MakeMethodCall(&Object.Get(), Method, Forward<VarTypes>(Vars)...), [Weak]() { return Weak.IsValid(); }, &Object.Get());
	}
	template <typename UserClass, typename MethodType, typename... VarTypes>
	void BindSP(UserClass* Object, MethodType Method, VarTypes&&... Vars)
	{
		BindSP(StaticCastSharedRef<UserClass>(Object->AsShared()), Method, Forward<VarTypes>(Vars)...);
	}
	template <typename UserClass, typename MethodType, typename... VarTypes>
	void BindUObject(UserClass* Object, MethodType Method, VarTypes&&... Vars)
	{
		// Found by argument-dependent lookup once the object system is included.
		auto Weak = MakeWeakObjectPtr(Object);
		Bind(
			MakeMethodCall(Object, Method, Forward<VarTypes>(Vars)...), [Weak]() { return Weak.IsValid(); }, Object);
	}
	template <typename UserClass, typename FunctorType>
	void BindWeakLambda(UserClass* Object, FunctorType&& Functor)
	{
		// Object is recorded as the user object, so RemoveAll(Object) also drops weak lambdas tied
		// to it.
		auto Weak = MakeWeakObjectPtr(Object);
		Bind(
			Forward<FunctorType>(Functor), [Weak]() { return Weak.IsValid(); }, Object);
	}

	// True when a callable is stored and there is either no liveness check or the check passes.
	// Lambda, static and raw bindings have no check.
	bool IsBound() const { return static_cast<bool>(Callable) && (!IsAlive || IsAlive()); }
	// Matches by pointer identity only, and a binding whose object has died never matches.
	bool IsBoundToObject(const void* Object) const { return IsBound() && UserObject == Object; }
	// Returns null for lambda and static bindings, since they record no object. For raw, SP,
	// UObject and weak-lambda bindings it returns the bound object.
	const void* GetUObject() const { return UserObject; }
	// All three members are cleared so that a later IsBoundToObject or RemoveAll cannot match the
	// old object.
	void Unbind()
	{
		Callable = nullptr;
		IsAlive = nullptr;
		UserObject = nullptr;
	}

	Ret Execute(ParamTypes... Params) const
	{
		// Unlike ExecuteIfBound, this does not skip a dead or empty binding. It requires the
		// caller to have ensured the delegate is bound.
		checkf(IsBound(), TEXT("Execute of an unbound delegate"));
		return Callable(Forward<ParamTypes>(Params)...);
	}

	/** Runs the binding if it is alive; returns whether it ran. Only for delegates without a result. */
	template <typename R = Ret, typename = std::enable_if_t<std::is_void_v<R>>>
	bool ExecuteIfBound(ParamTypes... Params) const
	{
		if (!IsBound())
		{
			return false;
		}
		Callable(Forward<ParamTypes>(Params)...);
		return true;
	}

private:
	template <typename UserClass, typename MethodType, typename... VarTypes>
	static auto MakeMethodCall(UserClass* Object, MethodType Method, VarTypes&&... Vars)
	{
		// Object is captured as a raw pointer and the member function is called through it.
		// Payload values follow the call arguments, as in BindLambda.
		return [Object, Method, ... Vars = Forward<VarTypes>(Vars)](ParamTypes... Params) mutable -> Ret {
			return (Object->*Method)(Forward<ParamTypes>(Params)..., Vars...);
		};
	}

	template <typename CallableType>
	void Bind(CallableType&& InCallable, std::function<bool()> InIsAlive, const void* InUserObject)
	{
		Callable = Forward<CallableType>(InCallable);
		// An empty std::function here means there is no liveness check, which IsBound treats as
		// always alive.
		IsAlive = MoveTemp(InIsAlive);
		UserObject = InUserObject;
	}

	// Holds the bound call, with any payload already captured inside it.
	std::function<Ret(ParamTypes...)> Callable;
	std::function<bool()> IsAlive;
	// Used only for identity comparison and never dereferenced by this class.
	const void* UserObject = nullptr;
};

/**
 * A multicast delegate: every live binding runs on Broadcast, in the order added. Bindings added
 * or removed during a broadcast take effect from the next one.
 */
template <typename... ParamTypes>
class TMulticastDelegate<void(ParamTypes...)>
{
public:
	using FDelegate = TDelegate<void(ParamTypes...)>;

	FDelegateHandle Add(FDelegate Delegate)
	{
		FDelegateHandle Handle(FDelegateHandle::GenerateNewHandle);
		Bindings.push_back({Handle, MoveTemp(Delegate)});
		return Handle;
	}
	template <typename FunctorType, typename... VarTypes>
	FDelegateHandle AddLambda(FunctorType&& Functor, VarTypes&&... Vars)
	{
		return Add(FDelegate::CreateLambda(Forward<FunctorType>(Functor), Forward<VarTypes>(Vars)...));
	}
	template <typename... VarTypes>
	FDelegateHandle AddStatic(void (*Function)(ParamTypes..., std::decay_t<VarTypes>...), VarTypes&&... Vars)
	{
		return Add(FDelegate::CreateStatic(Function, Forward<VarTypes>(Vars)...));
	}
	template <typename UserClass, typename MethodType, typename... VarTypes>
	FDelegateHandle AddRaw(UserClass* Object, MethodType Method, VarTypes&&... Vars)
	{
		return Add(FDelegate::CreateRaw(Object, Method, Forward<VarTypes>(Vars)...));
	}
	template <typename UserClass, typename MethodType, typename... VarTypes>
	FDelegateHandle AddSP(UserClass Object, MethodType Method, VarTypes&&... Vars)
	{
		return Add(FDelegate::CreateSP(Object, Method, Forward<VarTypes>(Vars)...));
	}
	template <typename UserClass, typename MethodType, typename... VarTypes>
	FDelegateHandle AddUObject(UserClass* Object, MethodType Method, VarTypes&&... Vars)
	{
		return Add(FDelegate::CreateUObject(Object, Method, Forward<VarTypes>(Vars)...));
	}
	template <typename UserClass, typename FunctorType>
	FDelegateHandle AddWeakLambda(UserClass* Object, FunctorType&& Functor)
	{
		return Add(FDelegate::CreateWeakLambda(Object, Forward<FunctorType>(Functor)));
	}

	// Erases the first binding with an equal handle and returns false when none matches. Because
	// vector erase keeps the remaining elements in place, the order of the other bindings is
	// unchanged.
	bool Remove(FDelegateHandle Handle)
	{
		for (auto It = Bindings.begin(); It != Bindings.end(); ++It)
		{
			if (It->Handle == Handle)
			{
				Bindings.erase(It);
				return true;
			}
		}
		return false;
	}
	int32 RemoveAll(const void* UserObject)
	{
		const SIZE_T Before = Bindings.size();
		// Compares the stored object pointer rather than liveness, so bindings whose object has
		// died are removed too. Passing null removes every lambda and static binding, because they
		// record no object.
		std::erase_if(Bindings, [UserObject](const FBinding& Binding) { return Binding.Delegate.GetUObject() == UserObject; });
		// Returns how many bindings were removed: going from 3 bindings to 1 returns 2.
		return static_cast<int32>(Before - Bindings.size());
	}
	void Clear() { Bindings.clear(); }
	// Dead bindings stay in the vector until removed, so a non-empty delegate can still report
	// false here.
	bool IsBound() const
	{
		for (const FBinding& Binding : Bindings)
		{
			if (Binding.Delegate.IsBound())
			{
				return true;
			}
		}
		return false;
	}
	bool IsBoundToObject(const void* Object) const
	{
		for (const FBinding& Binding : Bindings)
		{
			if (Binding.Delegate.IsBoundToObject(Object))
			{
				return true;
			}
		}
		return false;
	}

	void Broadcast(ParamTypes... Params) const
	{
		// Iterating over a copy keeps the loop valid when a callback calls Add, Remove or Clear on
		// this delegate. Each std::function is copied, so a binding removed mid-broadcast still
		// runs this time.
		const std::vector<FBinding> Snapshot = Bindings;
		for (const FBinding& Binding : Snapshot)
		{
			// The arguments are passed as lvalues, not forwarded. Each binding therefore receives
			// its own copy of every by-value parameter, so a binding that moves from its argument
			// cannot empty it for the bindings after it.
			Binding.Delegate.ExecuteIfBound(Params...);
		}
	}

private:
	// Pairs a binding with the handle returned by Add. Remove looks bindings up by this handle;
	// RemoveAll and IsBoundToObject look them up by the delegate's object.
	struct FBinding
	{
		FDelegateHandle Handle;
		FDelegate Delegate;
	};
	std::vector<FBinding> Bindings;
};

// Ret is the delegate's return type; any further arguments become its parameter list.
#define FUNC_DECLARE_DELEGATE(Name, Ret, ...) using Name = TDelegate<Ret(__VA_ARGS__)>;
#define FUNC_DECLARE_MULTICAST_DELEGATE(Name, Ret, ...) using Name = TMulticastDelegate<Ret(__VA_ARGS__)>;

#define DECLARE_DELEGATE(Name) FUNC_DECLARE_DELEGATE(Name, void)
#define DECLARE_DELEGATE_OneParam(Name, P1) FUNC_DECLARE_DELEGATE(Name, void, P1)
#define DECLARE_DELEGATE_TwoParams(Name, P1, P2) FUNC_DECLARE_DELEGATE(Name, void, P1, P2)
#define DECLARE_DELEGATE_ThreeParams(Name, P1, P2, P3) FUNC_DECLARE_DELEGATE(Name, void, P1, P2, P3)
#define DECLARE_DELEGATE_FourParams(Name, P1, P2, P3, P4) FUNC_DECLARE_DELEGATE(Name, void, P1, P2, P3, P4)
#define DECLARE_DELEGATE_RetVal(Ret, Name) FUNC_DECLARE_DELEGATE(Name, Ret)
#define DECLARE_DELEGATE_RetVal_OneParam(Ret, Name, P1) FUNC_DECLARE_DELEGATE(Name, Ret, P1)
#define DECLARE_DELEGATE_RetVal_TwoParams(Ret, Name, P1, P2) FUNC_DECLARE_DELEGATE(Name, Ret, P1, P2)
#define DECLARE_DELEGATE_RetVal_ThreeParams(Ret, Name, P1, P2, P3) FUNC_DECLARE_DELEGATE(Name, Ret, P1, P2, P3)
#define DECLARE_MULTICAST_DELEGATE(Name) FUNC_DECLARE_MULTICAST_DELEGATE(Name, void)
#define DECLARE_MULTICAST_DELEGATE_OneParam(Name, P1) FUNC_DECLARE_MULTICAST_DELEGATE(Name, void, P1)
#define DECLARE_MULTICAST_DELEGATE_TwoParams(Name, P1, P2) FUNC_DECLARE_MULTICAST_DELEGATE(Name, void, P1, P2)
#define DECLARE_MULTICAST_DELEGATE_ThreeParams(Name, P1, P2, P3) FUNC_DECLARE_MULTICAST_DELEGATE(Name, void, P1, P2, P3)
#define DECLARE_MULTICAST_DELEGATE_FourParams(Name, P1, P2, P3, P4) FUNC_DECLARE_MULTICAST_DELEGATE(Name, void, P1, P2, P3, P4)
#define DECLARE_EVENT(OwningType, Name) FUNC_DECLARE_MULTICAST_DELEGATE(Name, void)
#define DECLARE_EVENT_OneParam(OwningType, Name, P1) FUNC_DECLARE_MULTICAST_DELEGATE(Name, void, P1)
#define DECLARE_EVENT_TwoParams(OwningType, Name, P1, P2) FUNC_DECLARE_MULTICAST_DELEGATE(Name, void, P1, P2)

// FSimpleDelegate and FSimpleMulticastDelegate take no parameters and return nothing.
DECLARE_DELEGATE(FSimpleDelegate)
DECLARE_MULTICAST_DELEGATE(FSimpleMulticastDelegate)
