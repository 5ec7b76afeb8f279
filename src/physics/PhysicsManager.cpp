#include "physics/PhysicsManager.h"

#include "core/Timer.h"
#include "core/log/Log.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsSdkCallbacks.h"
#include "physics/PhysicsServices.h"
#include "physics/PhysicsSimulationCallback.h"
#include "physics/PhysicsUserData.h"
#include "platform/physics/PxController.h"
#include "platform/physics/PxCooking.h"
#include "platform/physics/PxExtensions.h"
#include "platform/physics/PxJoint.h"
#include "platform/physics/PxParticleBase.h"
#include "platform/physics/PxTask.h"

#include <ITimer.h>

#include <algorithm>

using namespace px;

namespace {
constexpr PxU32 kSdkVersion = 0x03030400; // the layer's version number
const irr::core::vector3df kDefaultGravity(0.0f, -55.0f, 0.0f);

template <typename T>
void appendOnce(std::vector<T*>& list, T* item)
{
    if (std::find(list.begin(), list.end(), item) == list.end())
        list.push_back(item);
}

template <typename T, typename U>
void eraseFrom(std::vector<T*>& list, U* item)
{
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}
} // namespace

PhysicsServices& physicsServices()
{
    static PhysicsServices services;
    return services;
}

PhysicsManager::PhysicsManager() : m_stepLength(globalPhysicsStep) { runState().runtimeActive = true; }

PhysicsManager::~PhysicsManager()
{
    // Objects that outlive the manager must not hand their bodies to it any more.
    if (objectPhysicsManager() == this)
        setObjectPhysicsManager(nullptr);
    clearCookingCaches();
    m_debugChunks.clear();
    shutdown();
}

// ---------------------------------------------------------------------------------------------
// Set-up and shutdown

bool PhysicsManager::init()
{
    shutdown();

    PxTolerancesScale scale;
    scale.length = 5.0f;
    scale.mass = 5000.0f;
    scale.speed = 55.0f;

    m_allocator = new PhysicsAllocator;
    m_errorCallback = new PhysicsErrorCallback;
    m_foundation = PxCreateFoundation(kSdkVersion, *m_allocator, *m_errorCallback);
    if (!m_foundation) {
        logMessage("ERROR: Could not create the physics foundation", irr::ELL_ERROR);
        return false;
    }
    m_foundation->setReportAllocationNames(false);
    m_assertHandler = new PhysicsAssertHandler;
    PxSetAssertHandler(*m_assertHandler);

    m_physics = PxCreateBasePhysics(kSdkVersion, *m_foundation, scale, false, nullptr);
    if (!m_physics) {
        logMessage("ERROR: Could not create the physics object", irr::ELL_ERROR);
        return false;
    }
    PxRegisterArticulations(*m_physics);
    PxRegisterHeightFields(*m_physics);
    PxRegisterCloth(*m_physics);
    PxRegisterParticles(*m_physics);
    PxInitExtensions(*m_physics);

    m_cooking = PxCreateCooking(kSdkVersion, *m_foundation, PxCookingParams(scale));
    if (!m_cooking) {
        logMessage("ERROR: Could not create physics cooking", irr::ELL_ERROR);
        return false;
    }

    m_simulationCallback = new PhysicsSimulationCallback(*this);

    static const float kDefaults[3][3] = {{0.5f, 0.5f, 0.1f}, {0.0f, 0.0f, 0.0f}, {8000.0f, 8000.0f, 0.0f}};
    for (const auto& d : kDefaults)
        m_defaultMaterials.push_back(createMaterial(d[0], d[1], d[2], 0));

    if (!createScene())
        return false;

    // Signalled at once, so that the first tick's wait returns.
    m_sync = std::make_unique<PxSync>();
    m_sync->set();
    m_taskA = std::make_unique<PhysicsStepTask>(*this);
    m_taskB = std::make_unique<PhysicsStepTask>(*this);
    m_stepTimer = std::make_unique<Timer>(0.009f, L"Step Timer");
    m_scratch.assign(ScratchBlockSize, 0);
    return true;
}

bool PhysicsManager::createScene()
{
    if (!m_physics)
        return false;
    PxSceneDesc desc(m_physics->getTolerancesScale());
    desc.gravity = PxVec3(kDefaultGravity.X, kDefaultGravity.Y, kDefaultGravity.Z);
    desc.flags |= PxSceneFlag::eENABLE_CCD;
    desc.dynamicTreeRebuildRateHint *= 10;

    // Every core but the first, which runs the game thread.
    PxU32 masks[10] = {};
    PxU32* affinity = nullptr;
    const PxU32 cores = m_foundation->getNbPhysicalCores();
    if (cores >= 2) {
        PxU32 mask = 0;
        for (PxU32 bit = 1; bit < cores && bit < 32; ++bit)
            mask |= 1u << bit;
        std::fill(std::begin(masks), std::end(masks), mask);
        affinity = masks;
    }
    if (!m_dispatcher)
        m_dispatcher = PxDefaultCpuDispatcherCreate(PxU32(std::max(m_threadCount, 0)), affinity);
    if (!m_dispatcher) {
        logMessage("ERROR: Could not create the physics dispatcher", irr::ELL_ERROR);
        return false;
    }
    desc.cpuDispatcher = m_dispatcher;
    desc.filterShader = physicsFilterShader;
    desc.filterCallback = &getPhysicsFilterCallback();
    desc.simulationEventCallback = m_simulationCallback;
    desc.contactModifyCallback = m_simulationCallback;
    desc.nbContactDataBlocks = 1024;

    if (m_simulationCallback)
        m_simulationCallback->fillPool();

    m_scene = m_physics->createScene(desc);
    if (!m_scene) {
        logMessage("ERROR: Could not create the physics scene", irr::ELL_ERROR);
        return false;
    }
    m_controllerManager = PxCreateControllerManager(*m_scene, false);
    applyDebugVisualization();
    return true;
}

void PhysicsManager::settleSimulation()
{
    // The chain ends with the signal; only then may anything it uses go away.
    if (m_sync)
        m_sync->wait();
    std::lock_guard<std::recursive_mutex> lock(m_finishMutex);
    if (m_fetchPending && m_scene) {
        m_scene->fetchResults(true);
        m_fetchPending = false;
    }
    m_simulationStarted = false;
}

void PhysicsManager::releaseDispatcher()
{
    // Joins the workers, so no task of ours is still returning on one of them.
    if (m_dispatcher)
        m_dispatcher->release();
    m_dispatcher = nullptr;
}

void PhysicsManager::clearScene()
{
    m_clearing = true;
    settleSimulation();
    flushDeferredReleases();
    if (m_simulationCallback)
        m_simulationCallback->recycleEvents();
    m_pendingSteps = 0;
    m_accumulator = 0.0f;
    m_lastFrameDelta = 0.0f;
    // Stepping starts again from the third tick of the next level.
    m_tickCounter = 0;
    m_chainFinished = false;
    clearForces();

    releaseDispatcher();
    if (m_controllerManager)
        m_controllerManager->release();
    m_controllerManager = nullptr;
    if (m_scene)
        m_scene->release();
    m_scene = nullptr;
    m_deferredActors.clear();
    m_deferredControllers.clear();
    m_deferredShapes.clear();
    m_deferredJoints.clear();
    m_clearing = false;
}

void PhysicsManager::onLevelUnloaded()
{
    if (physicsServices().quitting())
        return;
    m_clearing = true;
    if (m_physics) {
        clearScene();
        createScene();
    }
    m_clearing = false;
    clearCookingCaches();
}

void PhysicsManager::shutdown()
{
    // Nothing is released while a step chain may still run on the dispatcher threads.
    settleSimulation();
    if (m_physics) {
        if (m_scene)
            clearScene();
        releaseDispatcher();
        clearCookingCaches();
        for (PxMaterial* m : m_materials)
            m->release();
        m_materials.clear();
        m_defaultMaterials.clear();
        if (m_cooking)
            m_cooking->release();
        m_cooking = nullptr;
        m_physics->release();
        m_physics = nullptr;
        delete m_simulationCallback;
        m_simulationCallback = nullptr;
        m_sync.reset();
        m_taskA.reset();
        m_taskB.reset();
        m_stepTimer.reset();
    }
    releaseDispatcher();
    if (m_controllerManager)
        m_controllerManager->release();
    m_controllerManager = nullptr;
    if (m_foundation && m_allocator) {
        PxCloseExtensions();
        m_foundation->release();
    }
    m_foundation = nullptr;
    delete m_errorCallback;
    m_errorCallback = nullptr;
    delete m_allocator;
    m_allocator = nullptr;
    delete m_assertHandler;
    m_assertHandler = nullptr;
}

irr::core::vector3df PhysicsManager::getGravity() const
{
    if (!m_physics || !m_scene)
        return kDefaultGravity;
    const PxVec3 g = m_scene->getGravity();
    return {g.x, g.y, g.z};
}

void PhysicsManager::setGravity(const irr::core::vector3df& gravity)
{
    if (m_physics && m_scene)
        m_scene->setGravity(PxVec3(gravity.X, gravity.Y, gravity.Z));
}

PxCpuDispatcher* PhysicsManager::getDispatcher() const { return m_dispatcher; }

// ---------------------------------------------------------------------------------------------
// Stepping

float PhysicsManager::timeScale() const { return runState().engineTimer ? runState().engineTimer->getSpeed() : 1.0f; }

void PhysicsManager::accumulateStep() { accumulateStep(runState().getDeltaTime()); }

void PhysicsManager::accumulateStep(float frameDelta)
{
    const float step = globalPhysicsStep;
    // A backlog left over by the catch-up limit is dropped rather than run late.
    if (m_accumulator > step)
        m_accumulator = 0.0f;
    ++m_tickCounter;
    m_lastFrameDelta = frameDelta;
    m_accumulator += frameDelta;

    if (m_accumulator < step || m_tickCounter < 3) {
        m_pendingSteps = 0;
        // The first ticks after a load carry its loading time; they run no step.
        if (m_tickCounter < 3) {
            m_accumulator = 0.0f;
            m_lastFrameDelta = 0.0f;
        }
        std::lock_guard<std::mutex> lock(m_forceMutex);
        m_perStepForces.clear();
        m_perStepTorques.clear();
        return;
    }

    m_statistics.clear();
    // At least one step once a whole step has accumulated, even when rounding puts the
    // quotient just under 1.
    const int due = std::max(1, static_cast<int>(m_accumulator / step));
    m_pendingSteps = std::min(due, m_catchUpLimit);
    m_lastFrameDelta = step;
    if (m_controllerManager) {
        const PhysicsServices& services = physicsServices();
        const float delta = services.characterFrameDelta ? services.characterFrameDelta() : step;
        m_controllerManager->computeInteractions(delta, &getPhysicsFilterCallback());
    }
    m_accumulator -= static_cast<float>(m_pendingSteps) * step;
}

float PhysicsManager::getStepDelta() const
{
    const float step = globalPhysicsStep;
    float d = runState().getDeltaTime();
    if (d > step)
        d = static_cast<float>(m_pendingSteps) * step;
    return std::max(d, step);
}

void PhysicsManager::startStep()
{
    // A task may still hold a reference while its worker returns from the previous step.
    PhysicsStepTask* task = m_taskA->getReference() > 0 ? m_taskB.get() : m_taskA.get();
    task->setContinuation(*m_scene->getTaskManager(), nullptr);
    m_scene->simulate(timeScale() * globalPhysicsStep, task, m_scratch.data(), PxU32(m_scratch.size()), true);
    if (!m_scene->isSimulating()) {
        // The layer refused the step (and said why); the chain ends here, so nobody waits
        // for a completion that never comes.
        task->removeReference();
        m_pendingSteps = 0;
        m_sync->set();
        return;
    }
    m_fetchPending = true;
    m_simulationStarted = true;
    // The caller's reference goes last, so the completion cannot run before the flags say a
    // step is pending.
    task->removeReference();
}

void PhysicsManager::beginSimulation()
{
    if (m_simulationStarted || !m_scene || !m_sync)
        return;
    updateDebugLines();
    applyQueuedForces(true);
    m_stepLength = globalPhysicsStep;
    m_sync->reset();
    m_stepTimer->restart();
    startStep();
}

void PhysicsManager::appendStatistics(bool capped)
{
    if (capped && m_statistics.size() >= 10)
        return;
    PxSimulationStatistics stats;
    m_scene->getSimulationStatistics(stats);
    m_statistics.push_back(stats);
}

void PhysicsManager::finishSimulation()
{
    // Off the chain (the restart path) the step tasks are not ours to drive: a worker may
    // still be handing the last completion on. Waiting for the chain's end is the same
    // finish without the race.
    settleSimulation();
}

void PhysicsManager::completeChainStep()
{
    std::lock_guard<std::recursive_mutex> lock(m_finishMutex);
    if (!m_fetchPending || !m_scene)
        return;
    m_scene->fetchResults(true);
    appendStatistics(false);
    m_pendingSteps = m_pendingSteps - 1;
    m_fetchPending = false;
    m_simulationStarted = false;

    if (m_pendingSteps < 1) {
        clearForces();
        // The characters' post-step pass runs on the main thread after the fetch.
        m_chainFinished = true;
        m_sync->set();
        return;
    }
    applyQueuedForces(false);
    startStep();
}

void PhysicsManager::fetchSimulation(bool wait)
{
    if (m_sync) {
        if (!wait && !m_sync->wait(0))
            return;
        m_sync->wait();
    }
    if (m_fetchPending && m_scene) {
        std::lock_guard<std::recursive_mutex> lock(m_finishMutex);
        if (m_fetchPending) {
            logMessage("VERY EGADS: SHOULD NOT BE FETCHING RESULTS MAIN THREAD", irr::ELL_ERROR);
            m_fetchPending = false;
            m_simulationStarted = false;
            m_scene->fetchResults(true);
            appendStatistics(true);
            m_pendingSteps = std::max(m_pendingSteps - 1, 0);
            while (m_pendingSteps > 0) {
                applyQueuedForces(true);
                m_scene->simulate(timeScale() * globalPhysicsStep, nullptr, m_scratch.data(), PxU32(m_scratch.size()),
                                  true);
                m_scene->fetchResults(true);
                appendStatistics(true);
                m_pendingSteps = m_pendingSteps - 1;
            }
            m_chainFinished = true;
        }
    }
    if (m_chainFinished.exchange(false))
        simulationFetched.fire();
    if (m_simulationCallback)
        m_simulationCallback->deliverEvents();
    flushDeferredReleases();
}

// ---------------------------------------------------------------------------------------------
// Forces

namespace {
PxRigidBody* simulatedBody(PxRigidActor* actor)
{
    auto* body = dynamic_cast<PxRigidBody*>(actor);
    return body && !body->isKinematic() ? body : nullptr;
}
} // namespace

void PhysicsManager::queueForce(const PxVec3& force, int mode, PxRigidActor* actor, bool perStep,
                                const PxVec3& position)
{
    if (!physicsServices().gameplayRuns() || !actor)
        return;
    PxRigidBody* body = simulatedBody(actor);
    if (!body)
        return;
    if (mode == PxForceMode::eVELOCITY_CHANGE && force.isZero())
        return;
    if (mode < PxForceMode::eFORCE || mode > PxForceMode::eACCELERATION) {
        logFormat("Warning: Physics force of unknown mode %d was not queued", mode);
        return;
    }
    std::lock_guard<std::mutex> lock(m_forceMutex);
    (perStep ? m_perStepForces : m_oneShotForces).push_back({body, force, mode, position});
}

void PhysicsManager::queueTorque(const PxVec3& torque, int mode, PxRigidActor* actor, bool perStep)
{
    if (!physicsServices().gameplayRuns() || !actor)
        return;
    PxRigidBody* body = simulatedBody(actor);
    if (!body || torque.isZero())
        return;
    if (mode < PxForceMode::eFORCE || mode > PxForceMode::eACCELERATION) {
        logFormat("Warning: Physics torque of unknown mode %d was not queued", mode);
        return;
    }
    std::lock_guard<std::mutex> lock(m_forceMutex);
    (perStep ? m_perStepTorques : m_oneShotTorques).push_back({body, torque, mode, PxVec3(0, 0, 0)});
}

void PhysicsManager::applyQueuedForces(bool clearOneShots)
{
    auto applyForces = [](const std::vector<QueuedForce>& list) {
        for (const QueuedForce& f : list) {
            if (f.actor->isKinematic())
                continue;
            const auto mode = static_cast<PxForceMode::Enum>(f.mode);
            if (!f.position.isZero())
                PxRigidBodyExt::addForceAtPos(*f.actor, f.vector, f.position, mode, true);
            else
                f.actor->addForce(f.vector, mode, true);
        }
    };
    auto applyTorques = [](const std::vector<QueuedForce>& list) {
        for (const QueuedForce& f : list)
            if (!f.actor->isKinematic())
                f.actor->addTorque(f.vector, static_cast<PxForceMode::Enum>(f.mode), true);
    };
    std::lock_guard<std::mutex> lock(m_forceMutex);
    applyForces(m_oneShotForces);
    if (clearOneShots)
        m_oneShotForces.clear();
    applyTorques(m_oneShotTorques);
    if (clearOneShots)
        m_oneShotTorques.clear();
    applyForces(m_perStepForces);
    applyTorques(m_perStepTorques);
}

void PhysicsManager::clearForces()
{
    std::lock_guard<std::mutex> lock(m_forceMutex);
    m_perStepForces.clear();
    m_perStepTorques.clear();
    m_oneShotForces.clear();
    m_oneShotTorques.clear();
}

std::size_t PhysicsManager::getQueuedForceCount() const
{
    std::lock_guard<std::mutex> lock(m_forceMutex);
    return m_perStepForces.size() + m_perStepTorques.size() + m_oneShotForces.size() + m_oneShotTorques.size();
}

void PhysicsManager::forgetForcesOf(const PxActor* actor)
{
    std::lock_guard<std::mutex> lock(m_forceMutex);
    for (auto* list : {&m_perStepForces, &m_perStepTorques, &m_oneShotForces, &m_oneShotTorques})
        list->erase(
            std::remove_if(list->begin(), list->end(), [actor](const QueuedForce& f) { return f.actor == actor; }),
            list->end());
}

// ---------------------------------------------------------------------------------------------
// Releases

namespace {
void clearActorUserData(PxActor* actor)
{
    actor->userData = nullptr;
    if (auto* rigid = dynamic_cast<PxRigidActor*>(actor))
        for (PxShape* s : rigid->shapes())
            s->userData = nullptr;
}
} // namespace

void PhysicsManager::releaseActor(PxActor* actor, bool force, bool defer)
{
    if (!actor)
        return;
    {
        // A running chain delivers its reports under this lock and reads the user data
        // there: the owner may be gone right after this call.
        std::lock_guard<std::recursive_mutex> lock(m_finishMutex);
        clearActorUserData(actor);
        // A deferred body is freed only after the next fetch, but it must not take part in
        // the next step: a body rebuilt in its place (a class reloaded, a bound changed)
        // would start inside it and be thrown out of the world. With no step running it
        // leaves the scene now; a running step's chain flushes it before the next one.
        if (!force && defer && !m_simulationStarted)
            if (auto* rigid = dynamic_cast<PxRigidActor*>(actor); rigid && rigid->getScene()) {
                rigid->getScene()->removeActor(*rigid);
                disableActorCollision(rigid);
            }
    }
    if (force || (!m_simulationStarted && !defer)) {
        waitBeforeForcedRelease(force);
        releaseActorNow(actor);
        return;
    }
    appendOnce(m_deferredActors, actor);
}

void PhysicsManager::releaseActorNow(PxActor* actor)
{
    // A request still listed must not release the actor a second time at the next flush.
    eraseFrom(m_deferredActors, actor);
    if (auto* rigid = dynamic_cast<PxRigidActor*>(actor))
        for (PxShape* s : rigid->shapes())
            eraseFrom(m_deferredShapes, s);
    clearActorUserData(actor);
    forgetForcesOf(actor);
    if (m_simulationCallback)
        m_simulationCallback->forgetActor(actor);
    // Out of the scene before its pairs are filtered again: refiltering an actor still in the
    // scene queues its lost touches unmarked, and the next fetch would report them for an
    // actor freed below.
    if (PxScene* scene = actor->getScene())
        scene->removeActor(*actor);
    disableActorCollision(actor);
    if (auto* particles = dynamic_cast<PxParticleBase*>(actor))
        particles->releaseParticles();
    actor->release();
}

void PhysicsManager::releaseController(PxController* controller, bool force, bool defer)
{
    if (!controller)
        return;
    {
        std::lock_guard<std::recursive_mutex> lock(m_finishMutex);
        // The owner may hang its record on the controller's shapes as well: a hit report
        // or query reaching a shape of a controller that is going must not find it.
        controller->setUserData(nullptr);
        if (PxRigidDynamic* actor = controller->getActor()) {
            actor->userData = nullptr;
            PxShape* shapes[8];
            const PxU32 count = actor->getShapes(shapes, 8);
            for (PxU32 i = 0; i < count; ++i)
                shapes[i]->userData = nullptr;
        }
    }
    if (force || (!m_simulationStarted && !defer)) {
        waitBeforeForcedRelease(force);
        releaseControllerNow(controller);
        return;
    }
    appendOnce(m_deferredControllers, controller);
}

void PhysicsManager::releaseControllerNow(PxController* controller)
{
    eraseFrom(m_deferredControllers, controller);
    if (m_simulationCallback)
        m_simulationCallback->forgetController(controller);
    if (PxRigidDynamic* actor = controller->getActor()) {
        forgetForcesOf(actor);
        if (m_simulationCallback)
            m_simulationCallback->forgetActor(actor);
    }
    controller->release();
}

void PhysicsManager::detachShape(PxShape* shape, bool force, bool defer)
{
    if (!shape)
        return;
    {
        std::lock_guard<std::recursive_mutex> lock(m_finishMutex);
        shape->userData = nullptr;
    }
    if (force || (!m_simulationStarted && !defer)) {
        waitBeforeForcedRelease(force);
        detachShapeNow(shape);
        return;
    }
    appendOnce(m_deferredShapes, shape);
}

void PhysicsManager::detachShapeNow(PxShape* shape)
{
    eraseFrom(m_deferredShapes, shape);
    if (m_simulationCallback)
        m_simulationCallback->forgetShape(shape);
    if (PxRigidActor* actor = shape->getActor())
        actor->detachShape(*shape, true);
    else
        shape->release();
}

void PhysicsManager::releaseJoint(PxJoint* joint, bool force)
{
    if (!joint)
        return;
    if (force || !m_simulationStarted) {
        waitBeforeForcedRelease(force);
        eraseFrom(m_deferredJoints, joint);
        joint->release();
        return;
    }
    appendOnce(m_deferredJoints, joint);
}

void PhysicsManager::waitBeforeForcedRelease(bool force)
{
    // A body cannot leave the scene while a step runs, and the step's reports must not meet
    // a body half released: a forced release waits for the chain.
    if (force && m_simulationStarted)
        settleSimulation();
}

void PhysicsManager::flushDeferredReleases()
{
    std::vector<PxJoint*> joints;
    std::vector<PxActor*> actors;
    std::vector<PxShape*> shapes;
    std::vector<PxController*> controllers;
    joints.swap(m_deferredJoints);
    actors.swap(m_deferredActors);
    shapes.swap(m_deferredShapes);
    controllers.swap(m_deferredControllers);
    for (PxJoint* j : joints)
        j->release();
    for (PxActor* a : actors) {
        // A shape of a released actor went with it.
        if (auto* rigid = dynamic_cast<PxRigidActor*>(a))
            shapes.erase(
                std::remove_if(shapes.begin(), shapes.end(), [rigid](PxShape* s) { return s->getActor() == rigid; }),
                shapes.end());
        releaseActorNow(a);
    }
    for (PxShape* s : shapes)
        detachShapeNow(s);
    for (PxController* c : controllers)
        releaseControllerNow(c);
}

std::size_t PhysicsManager::getDeferredCount() const
{
    return m_deferredActors.size() + m_deferredControllers.size() + m_deferredShapes.size() + m_deferredJoints.size();
}
