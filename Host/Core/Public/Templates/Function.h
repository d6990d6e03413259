/*
 * Three wrappers for calling something through a fixed signature. TFunction copies its callable
 * into a std::function. TUniqueFunction moves it into a heap-allocated holder and reaches it
 * through a virtual Call, so the callable itself may be move-only. TFunctionRef stores only the
 * callable's address plus a function pointer that casts that address back and calls it. Calling an
 * empty TFunction or TUniqueFunction fails the check.
 */
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "Misc/AssertionMacros.h"
#include "Templates/UnrealTemplate.h"

#include <functional>
#include <memory>
#include <type_traits>

/* The primary templates are only declared, and the specialisations below cover function types
   only, so any other template argument fails to compile. */
template <typename FuncType> class TFunction;
template <typename FuncType> class TUniqueFunction;
template <typename FuncType> class TFunctionRef;

/** Copyable callable holder (the engine's TFunction). */
template <typename Ret, typename... ParamTypes>
class TFunction<Ret(ParamTypes...)>
{
public:
	TFunction() = default;
	TFunction(std::nullptr_t) {}
	/* The enable_if keeps a TFunction argument away from this constructor, so copies and moves use
	   the implicit ones and no TFunction gets wrapped inside another. */
	template <typename FunctorType, typename = std::enable_if_t<!std::is_same_v<std::decay_t<FunctorType>, TFunction>>>
	TFunction(FunctorType&& Functor)
		: Callable(Forward<FunctorType>(Functor)) {}

	Ret operator()(ParamTypes... Params) const
	{
		check(IsSet());
		return Callable(Forward<ParamTypes>(Params)...);
	}
	bool IsSet() const { return static_cast<bool>(Callable); }
	explicit operator bool() const { return IsSet(); }
	void Reset() { Callable = nullptr; }

private:
	std::function<Ret(ParamTypes...)> Callable;
};

/** Move-only callable holder; the callable may itself be move-only. */
template <typename Ret, typename... ParamTypes>
class TUniqueFunction<Ret(ParamTypes...)>
{
public:
	TUniqueFunction() = default;
	TUniqueFunction(std::nullptr_t) {}
	template <typename FunctorType, typename = std::enable_if_t<!std::is_same_v<std::decay_t<FunctorType>, TUniqueFunction>>>
	TUniqueFunction(FunctorType&& Functor)
		: Holder(std::make_unique<THolder<std::decay_t<FunctorType>>>(Forward<FunctorType>(Functor)))
	{
	}
	TUniqueFunction(TUniqueFunction&&) = default;
	TUniqueFunction& operator=(TUniqueFunction&&) = default;

	/* Holder's constness does not reach the holder it points to, so Call may change the functor's
	   state even through a const TUniqueFunction. */
	Ret operator()(ParamTypes... Params) const
	{
		check(IsSet());
		return Holder->Call(Forward<ParamTypes>(Params)...);
	}
	bool IsSet() const { return Holder != nullptr; }
	explicit operator bool() const { return IsSet(); }
	void Reset() { Holder.reset(); }

private:
	struct IHolder
	{
		virtual ~IHolder() = default;
		virtual Ret Call(ParamTypes... Params) = 0;
	};
	template <typename FunctorType>
	struct THolder : IHolder
	{
		template <typename InType>
		explicit THolder(InType&& InFunctor)
			: Functor(Forward<InType>(InFunctor)) {}
		virtual Ret Call(ParamTypes... Params) override { return Functor(Forward<ParamTypes>(Params)...); }
		FunctorType Functor;
	};
	std::unique_ptr<IHolder> Holder;
};

/** Non-owning reference to a callable that outlives the call it is passed to. */
template <typename Ret, typename... ParamTypes>
class TFunctionRef<Ret(ParamTypes...)>
{
public:
	template <typename FunctorType, typename = std::enable_if_t<!std::is_same_v<std::decay_t<FunctorType>, TFunctionRef>>>
	TFunctionRef(FunctorType&& Functor)
		: Object(const_cast<void*>(static_cast<const void*>(std::addressof(Functor))))
		, Invoker([](void* InObject, ParamTypes... Params) -> Ret {
			return (*static_cast<std::remove_reference_t<FunctorType>*>(InObject))(Forward<ParamTypes>(Params)...);
		})
	{
	}

	Ret operator()(ParamTypes... Params) const { return Invoker(Object, Forward<ParamTypes>(Params)...); }

private:
	void* Object;
	Ret (*Invoker)(void*, ParamTypes...);
};
