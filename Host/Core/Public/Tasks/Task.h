#pragma once

#include "CoreTypes.h"
#include "Templates/SharedPointer.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <type_traits>
#include <utility>

/** The file and line of the expression, as a task's debug name. */
#define UE_SOURCE_LOCATION TEXT(__FILE__ "(" UE_TASK_STRINGIZE(__LINE__) ")")
#define UE_TASK_STRINGIZE(Token) UE_TASK_STRINGIZE_INNER(Token)
#define UE_TASK_STRINGIZE_INNER(Token) #Token

namespace UE::Tasks
{
	enum class ETaskPriority : int8
	{
		High,
		Normal,
		BackgroundHigh,
		BackgroundNormal,
		BackgroundLow,
	};

	namespace Private
	{
		/** A launched body and its completion; shared by the handle and the worker that runs it. */
		class CORE_API FTaskState
		{
		public:
			FTaskState(const TCHAR* InDebugName, std::function<void()>&& InBody);
			FTaskState(const FTaskState&) = delete;
			FTaskState& operator=(const FTaskState&) = delete;

			/** Runs the body once; called by a worker. */
			void Execute();
			bool IsCompleted() const;
			/** Blocks the caller until the body has returned. */
			void Wait() const;
			const TCHAR* GetDebugName() const { return DebugName; }

		private:
			const TCHAR* DebugName;
			std::function<void()> Body;
			/** Guards bCompleted. */
			mutable std::mutex CompletionMutex;
			mutable std::condition_variable Completed;
			bool bCompleted = false;
		};

		/** Queues State on the worker pool, which starts with the first launch and has at least two threads. */
		CORE_API void QueueOnWorkers(const TSharedPtr<FTaskState, ESPMode::ThreadSafe>& State, ETaskPriority Priority);
	}

	class FTask;

	/** Runs TaskBody on a worker thread; the body returns nothing. Any thread may launch. */
	template <typename TaskBodyType>
	FTask Launch(const TCHAR* DebugName, TaskBodyType&& TaskBody, ETaskPriority Priority = ETaskPriority::Normal);

	/** A handle to a launched task. Copies refer to the same task; an empty handle is not valid. */
	class FTask
	{
	public:
		FTask() = default;

		bool IsValid() const { return State.IsValid(); }

		/** The body has returned. An empty handle counts as completed. */
		bool IsCompleted() const { return !State.IsValid() || State->IsCompleted(); }

		/** Blocks until the body has returned; true once it has (at once for an empty handle). */
		bool Wait() const
		{
			if (State.IsValid())
			{
				State->Wait();
			}
			return true;
		}

	private:
		template <typename TaskBodyType>
		friend FTask Launch(const TCHAR* DebugName, TaskBodyType&& TaskBody, ETaskPriority Priority);

		explicit FTask(TSharedPtr<Private::FTaskState, ESPMode::ThreadSafe> InState)
			: State(MoveTemp(InState))
		{
		}

		TSharedPtr<Private::FTaskState, ESPMode::ThreadSafe> State;
	};

	template <typename TaskBodyType>
	FTask Launch(const TCHAR* DebugName, TaskBodyType&& TaskBody, ETaskPriority Priority)
	{
		static_assert(std::is_void_v<std::invoke_result_t<TaskBodyType>>, "task bodies return nothing");
		TSharedPtr<Private::FTaskState, ESPMode::ThreadSafe> State =
			MakeShared<Private::FTaskState, ESPMode::ThreadSafe>(DebugName, std::function<void()>(std::forward<TaskBodyType>(TaskBody)));
		Private::QueueOnWorkers(State, Priority);
		return FTask(MoveTemp(State));
	}
}
