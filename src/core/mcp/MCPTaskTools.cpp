// Temporary: the task tools arrive with the task rules.
#include "core/mcp/MCPServer.h"
#include "core/tasks/TaskItem.h"

namespace brimlet {

namespace {
MCPServer::ToolOutcome unavailable() { return MCPServer::ToolOutcome::failure("The task tools are not available yet."); }
}  // namespace

MCPServer::ToolOutcome MCPServer::listTasks(const JSONValue&) { return unavailable(); }
MCPServer::ToolOutcome MCPServer::addTask(const JSONValue&) { return unavailable(); }
MCPServer::ToolOutcome MCPServer::updateTask(const JSONValue&) { return unavailable(); }
MCPServer::ToolOutcome MCPServer::deleteTask(const JSONValue&) { return unavailable(); }
MCPServer::ToolOutcome MCPServer::setReminder(const JSONValue&) { return unavailable(); }

}  // namespace brimlet
